// Names derived from names: the resource file's name from the script's, and the kind of
// an image file from its extension. Both look for the first '.' of the last path
// component only, so that folders with dots in their names work. Names are scanned as
// CP932: the second byte of a double-byte character is never a separator or a '.'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zrk {

// The text from the first '.' of the last path component ('/' or '\\' separated, outside
// double-byte characters) to the end; empty when that component has no '.'.
std::string_view NameExtension(std::string_view name);

// The last path component of `name`: what follows its last '/' or '\\' outside double-byte
// characters (all of `name` when it has none).
std::string_view BaseName(std::string_view name);

// The length of the CP932 character at the start of `s`: 2 for a lead byte followed by a
// trail byte, 1 otherwise (0 for an empty `s`).
std::size_t Cp932CharLength(std::string_view s);

// The script name with its extension replaced by ".zrk" (appended when it has none).
std::string OutputName(std::string_view script);

enum class ImageKind { kIg, kPck, kMag, kUnknown };

// The image format that a pattern file name's extension names (ASCII case ignored):
// exactly ".i_g", ".pck" or ".mag"; anything else is kUnknown.
ImageKind ImageKindOf(std::string_view name);

}  // namespace zrk
