// A palette from a script, a MAG file, a PNG or a SetPalet= value.
#include "zrktool/commands/palette_source.h"

#include "base/file_names.h"
#include "base/resource_set.h"
#include "image/mag_header.h"
#include "image/quantizer.h"
#include "script/script_keywords.h"
#include "script/script_reader.h"
#include "zrktool/commands/picture_input.h"
#include "zrktool/io/exit_status.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// ASCII lower case, for the extension test.
std::string Lower(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    // Bytes outside A..Z, such as those of a multibyte name, pass unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

std::string CompilerSaid(const BufferConsole& compiler) {
  // Everything from `out` comes before everything from `err`, whatever order the messages were
  // printed in.
  std::string text = Cp932ToUtf8(compiler.out + compiler.err);
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

std::optional<int> ReadPaletteSource(std::string_view command, const std::string& source, FileSystem& fs,
                                     Console& console, std::array<std::uint16_t, 16>& words) {
  // The extension alone picks the reader, in either case: "A.PNG" is read as a PNG.
  const std::string extension = Lower(NameExtension(source));
  if (extension == ".png") {
    PngPicture picture;
    if (auto stop = LoadPicture(command, source, fs, console, picture)) return stop;
    if (!picture.indexed) {
      console.Err(msg::NotPalettePng(command, source));
      return kExitBadInput;
    }
    // Starting from the default fills the gaps: a PNG with 4 colours replaces words 0..3 only, and
    // one with 20 has its last four ignored.
    words = kDefaultPalette.Entry;
    for (std::size_t i = 0; i < 16 && i < picture.palette.size(); ++i) {
      const Rgb& c = picture.palette[i];
      words[i] = SnapToGrid(c.r, c.g, c.b);
    }
    return std::nullopt;
  }
  // The compiler's messages (CP932) follow our line, as UTF-8 like all of the tool's text.
  BufferConsole compiler;
  // The three branches below share this set; whichever runs, its result is taken from
  // Header.SetPalet at the end.
  ResourceSet set;
  InitResourceSet(set);
  if (extension == ".zrc") {
    if (ReadScript(set, source, fs, compiler) != 0) {
      console.Err(msg::PaletteScriptFailed(command, source));
      console.Err(CompilerSaid(compiler));
      return kExitBadInput;
    }
  } else if (extension == ".mag") {
    if (LoadMagPalette(set, source, fs, compiler) != 0) {
      console.Err(msg::PaletteScriptFailed(command, source));
      console.Err(CompilerSaid(compiler));
      return kExitBadInput;
    }
  } else if (ApplyScriptLine(set, "SetPalet=" + source, fs, compiler) != 0) {
    // A file name with any other extension also ends up here, because it was tried as palette
    // values.
    console.Err(msg::PaletteValuesFailed(command, source));
    console.Err(CompilerSaid(compiler));
    return kExitBadInput;
  }
  // `words` is assigned only after the last failure return, as in the PNG branch, so a failed call
  // leaves the caller's array as it was.
  words = set.Header.SetPalet.Entry;
  return std::nullopt;
}

}  // namespace zrk::tool
