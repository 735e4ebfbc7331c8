// Mapping a picture to the colour numbers of a chosen palette: each pixel to its nearest
// entry, or dithered (ordered Bayer matrices, or serpentine Floyd-Steinberg error diffusion).
#pragma once

#include "image/indexed_image.h"
#include "image/quantizer.h"

namespace zrk {

// The colour numbers of `picture` under `palette`: transparent pixels 0, a pixel whose grid
// colour is an entry that entry, the others the entry nearest to their true colour in OKLab,
// or dithered as `options` asks. A set whose colours are all entries (`palette.exact`) is
// never dithered, nor is any pixel whose grid colour is an entry.
IndexedImage MapPicture(const RgbaView& picture, const SetPalette& palette, const QuantizeOptions& options);

}  // namespace zrk
