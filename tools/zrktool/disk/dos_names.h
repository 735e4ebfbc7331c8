// DOS short names (8.3) as a FAT directory entry holds them: CP932 bytes, ASCII letters
// upper-cased, the name and the extension each padded with blanks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zrk::tool::disk {

// The 11 bytes of a directory entry's name field.
using ShortName = std::array<std::uint8_t, 11>;

// The entry field of `name` (one name, no folders; UTF-8 as zrktool takes names), or nothing
// with `why` saying what DOS cannot hold. Double-byte characters are kept whole: their
// trail bytes are never upper-cased, and one that does not fit is not cut.
std::optional<ShortName> ToShortName(std::string_view name, std::string& why);

// "NAME.EXT" (CP932 bytes) of an entry's name field; a first byte 0x05 stands for 0xE5.
std::string ShortNameText(std::span<const std::uint8_t, 11> field);

// True when two name fields name the same file (ASCII letters compared without case, as
// DOS compares them; trail bytes compared as they are).
bool SameShortName(std::span<const std::uint8_t, 11> a, std::span<const std::uint8_t, 11> b);

}  // namespace zrk::tool::disk
