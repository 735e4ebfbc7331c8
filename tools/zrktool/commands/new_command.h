// zrktool new: a script to start from, every key present or shown in a comment with its
// range and its default, all of it read from the key and field tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"

namespace zrk::tool {

// The template for `chars` characters (1..kMaxChars), each with two patterns from images
// "charNa.EXT" and "charNb.EXT"; `script` is the name its comments compile. ASCII, every line
// ending in CR LF.
std::string TemplateScript(int chars, std::string_view script);

// The image names the template for `chars` characters gives its FileName keys, in order.
std::vector<std::string> TemplateImageNames(int chars);

// Runs `zrktool new` with the arguments after "new"; returns the exit status.
int RunNew(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
