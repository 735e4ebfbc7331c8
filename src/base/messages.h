// Every line of console text the compiler prints. Each function returns the exact
// Shift-JIS (code page 932) bytes of one message; names taken from the script or the
// command line are inserted as the bytes they are, unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrk::msg {

// Converts UTF-8 text made only of ASCII and the characters the messages use into CP932
// bytes. Returns nothing when a character has no entry in the table.
std::optional<std::string> ToCp932(std::string_view utf8);

// Banner, command line and driver.
std::string Banner();                 // "ZRK ResourceFile Make Utility\tVersion 0.81\t...\n"
std::string Usage();                  // "Usage : zrkmake [filename.zrc]\n"
std::string BadSourceDateEpoch();     // the seed variable is set but not a decimal integer
std::string PatternAreaTooLarge();    // "パターン領域が大きすぎます\n"
std::string Compleate();              // "Compleate\n"

// Script reader.
std::string ScriptCantOpen(std::string_view script);  // "Can't open [..]\n" + usage, no final newline
std::string SyntaxError(std::string_view script, long long line);
std::string ValueError(std::string_view script, long long line);
std::string LineTooLong(std::string_view script, long long line);
std::string PaletteCount();           // "パレットの数が違います\n"

// Image files.
std::string CantOpen(std::string_view name);          // "Can't open [" name "]\n"
std::string IgHeaderBad();
std::string NotMag();
std::string Mag256Colours();
std::string ErrorFileName(std::string_view name);     // "Error file name : [" name "]\n"
std::string PerhapsFewFiles();                        // error stream
std::string CantRead(std::string_view name);          // "Can't read [" name "]\n"
std::string OutOfMemory();                            // "メモリー不足です。\n"
std::string ImageTooLarge(int width, int height);     // a probed size over 255
std::string ImageEmpty(int width, int height);        // a probed side of 0
std::string ErrorCantRead(std::string_view name);     // "Error : Can't read [" name "]\n"

// Pattern file probe.
std::string BadExtension(int file_no, std::string_view name);  // two lines
std::string ErrorCantOpen(std::string_view name);     // "Error : Can't open [" name "]\n"
std::string FileNameFailed(int file_no, std::string_view name);
std::string Pattern1NotSet(int char_no);
std::string FileNameNotSet(int file_no);
std::string SizeXDiffers(int char_no);                // two lines
std::string SizeYDiffers(int char_no);                // two lines

// Placement.
std::string CharNoMissing();
std::string TimeTooSmall();
std::string BandTooNarrow(int char_no);
std::string DispYOutOfRange(int char_no);
std::string CharsOverlap(int char_no);
std::string NoFreePosition(int char_no);

// Resource file writer.
std::string CantWriteOpen(std::string_view output);   // "Error : Can't write open [" out "]\n"
std::string CantWrite(std::string_view output);       // "Error : Can't write [" out "]\n"
std::string OutputIsScript(std::string_view output);  // the output name leads to the script itself
// The output name leads to an image file the run read.
std::string OutputIsInput(std::string_view output, std::string_view input);
// Standard output could not be written: "Error : Can't write [stdout]\n", on the error stream.
std::string CantWriteStdout();

}  // namespace zrk::msg
