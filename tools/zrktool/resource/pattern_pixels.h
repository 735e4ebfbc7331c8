// Pattern blocks as pictures (their colour numbers: image/block_image.h): the colour number the
// display shows once a plane has moved to the fourth plane, and 0xGRB words as RGB.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/resource_set.h"
#include "image/block_image.h"
#include "image/indexed_image.h"
#include "image/mag_encoder.h"

namespace zrk::tool {

// The planes (bit p for plane p) whose table entry points at the fourth plane, E000:0000.
int ExchangedPlanes(const PlaneTable& table);

// The colour number shown for block colour `colour` when the planes in `exchanged` are
// drawn in the fourth plane: each such plane's bit moves to bit 3.
std::uint8_t ShownColour(std::uint8_t colour, int exchanged);

// A 0x0GRB word as 8-bit components: each 4-bit intensity v becomes v * 17 (0..255).
Rgb GrbToRgb(std::uint16_t word);

// The 0x0GRB word of an 8-bit colour: the high four bits of each component.
std::uint16_t RgbToGrb(const Rgb& colour);

// The sixteen colours of a palette as 8-bit components.
std::array<Rgb, 16> PaletteRgb(const Palette& palette);

}  // namespace zrk::tool
