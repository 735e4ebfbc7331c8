// How a program spells the names of files in its bytes.
#pragma once

namespace zrk {

// zrkmake's names are CP932, the text of its scripts and messages; zrktool's are UTF-8, the
// text of its reports. POSIX systems pass the bytes through either way; Windows converts them
// to and from the system's UTF-16 names accordingly.
enum class NameText { kCp932, kUtf8 };

}  // namespace zrk
