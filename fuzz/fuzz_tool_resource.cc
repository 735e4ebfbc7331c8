// Fuzz target: zrktool's report of a resource file (`info`, `info --json`) and its sheet
// or screen (`render`, `render --screen`) over any bytes. The report and the document must agree with each other and
// with the header's own bytes, the document must be valid JSON, and a drawn sheet must be
// a PNG of the size the characters imply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/pattern_block.h"
#include "base/resource_set.h"
#include "fuzz_support.h"
#include "platform/memory_file_system.h"
#include "support/json_reader.h"
#include "zrktool/commands/info_command.h"
#include "zrktool/png/png_io.h"
#include "zrktool/commands/render_command.h"

namespace {

// What one command run leaves behind: its exit status and both output streams. Each run has its
// own copy, so two runs over the same file can be compared.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// Every run gets a fresh console, while `fs` is the caller's and is shared: a file that one run
// writes is still there for the checks that follow, as "o.png" is after the render.
template <typename F>
Outcome RunOn(F run, zrk::MemoryFileSystem& fs, const std::vector<std::string>& args) {
  zrk::BufferConsole console;
  Outcome o;
  o.status = run(args, fs, console);
  o.out = console.out;
  o.err = console.err;
  return o;
}

// The first line feed must also be the last byte: "a\n" passes, while "", "a" and "a\nb\n" do not.
bool OneLine(const std::string& s) {
  return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1;
}

// The sizes are compared first because the unsigned subtraction would wrap for a tail longer than
// `s`. An empty tail matches any text.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  zrk::MemoryFileSystem fs;
  fs.files["f.zrk"].assign(data, data + size);

  const Outcome text = RunOn(zrk::tool::RunInfo, fs, {"f.zrk"});
  const Outcome json = RunOn(zrk::tool::RunInfo, fs, {"f.zrk", "--json"});
  Require(text.status == 0 || text.status == 1, "info exits with 0 or 1");
  Require(json.status == text.status && json.err == text.err, "info and info --json fail alike");
  // Both limits belong to the range: a bare header with an empty pattern area counts as whole, and
  // so does a file with a full area.
  const bool whole = size >= zrk::kHeaderSize && size <= zrk::kHeaderSize + zrk::kPatternAreaLimit;
  // The error stream tells a refusal from a report, since the status cannot: 1 also stands for a
  // file that was reported and has problems.
  if (!text.err.empty()) {
    Require(text.status == 1 && text.out.empty() && json.out.empty(), "a refused file prints no report");
    Require(OneLine(text.err), "a refused file is one line");
  } else {
    Require(whole, "only a file of a resource file's size is reported");
    Require(text.status == 0 ? EndsWith(text.out, "check: no problems\n")
                             : text.out.find("\ncheck: ") != std::string::npos,
            "the verdict matches the status");
    std::string error;
    const std::optional<zrk::test::JsonValue> d = zrk::test::ParseJson(json.out, &error);
    Require(d.has_value(), "info --json prints one JSON document");
    // Only the pointer is passed here, not the size, so the requirement above that the file is
    // whole must come first.
    const zrk::ResourceHeader header = zrk::ReadHeaderBytes(data);
    Require((*d)["size"].Int() == static_cast<std::int64_t>(size), "the document gives the file's size");
    Require((*d)["CharNo"].Int() == header.CharNo && (*d)["Time"].Int() == header.Time,
            "the document gives the header's values");
    Require((*d)["characters"].size() == 4, "four character records");
    Require((*d)["SetPalet"].size() == 16 && (*d)["RetPalet"].size() == 16, "two palettes of 16");
    const std::size_t problems = (*d)["problems"].size();
    Require((problems == 0) == (text.status == 0), "no problems exactly when the status is 0");
    // The report ends with its verdict and one indented line per problem: the document's.
    std::string listed;
    for (const zrk::test::JsonValue& problem : (*d)["problems"].Array()) listed += "  " + problem.String() + "\n";
    Require(EndsWith(text.out, listed), "the report lists the document's problems");
    // Starting below zero lets a first block at offset 0 pass; the strict comparison then turns
    // down a repeated offset as well as a falling one.
    std::int64_t previous = -1;
    for (const zrk::test::JsonValue& block : (*d)["blocks"].Array()) {
      const std::int64_t offset = block["offset"].Int();
      Require(offset > previous, "blocks in ascending order, each once");
      previous = offset;
      // Offsets count from the end of the 310 header bytes, so the block at offset 0 lies at file
      // offset 310.
      Require(block["file_offset"].Int() == 310 + offset, "a block's file offset");
      Require(block["size"].Int() == zrk::BlockSize(static_cast<int>(block["width"].Int()),
                                                    static_cast<int>(block["height"].Int())),
              "a block's size");
      Require(block["users"].size() >= 1, "a block has a reader");
    }
  }

  // The sheet is drawn for every input; it goes through the PNG writer and back only when
  // small, since encoding a large sheet costs more than all the rest and tests no more.
  zrk::tool::SheetOptions options;
  // The options come from the size, so that all the bytes stay the resource file. A size of 6
  // gives the set palette and the screen, 7 the ret palette and the sheet, 9 the ret palette and
  // the screen.
  options.ret_palette = size % 2 == 1;
  options.screen = size % 3 == 0;
  zrk::tool::RgbSheet sheet;
  const std::optional<std::string> refused = zrk::tool::RenderSheet("render", fs, "f.zrk", options, sheet);
  if (refused) {
    Require(OneLine(*refused), "a refused render is one line");
    Require(refused->rfind("zrktool render: f.zrk: ", 0) == 0, "a refused render names the file");
  } else {
    Require(text.err.empty(), "render draws only what info reports");
    const zrk::ResourceHeader header = zrk::ReadHeaderBytes(data);
    // The input's CharNo may be any number, so it is limited before it bounds the walk over
    // CharRecord.
    const int used = std::min<int>(header.CharNo, zrk::kMaxChars);
    Require(used > 0, "a sheet has a character");
    // The cell is as large as the largest used character, and at least 1 x 1 even when the sizes
    // are all zero.
    int cell_w = 1;
    int cell_h = 1;
    for (int j = 0; j < used; ++j) {
      cell_w = std::max<int>(cell_w, header.CharRecord[j].SizeX);
      cell_h = std::max<int>(cell_h, header.CharRecord[j].SizeY);
    }
    if (options.screen) {
      Require(sheet.width == 640 && sheet.height == 400, "the screen is 640 x 400");
    } else {
      // Each cell adds one pixel to its size, and one more pixel closes the sheet. Two characters
      // of at most 20 x 10 give 1 + 2 * 21 = 43 by 1 + 2 * 11 = 23.
      Require(sheet.width == 1 + 2 * (cell_w + 1) && sheet.height == 1 + used * (cell_h + 1),
              "the sheet has one row per character and two cells per row");
    }
    Require(sheet.rgb.size() == 3 * static_cast<std::size_t>(sheet.width) * sheet.height, "every pixel drawn");
  }
  // The limit is 4096 pixels of three bytes. A 43 x 23 sheet goes on, a 640 x 400 screen ends
  // here, and a refused input always goes on to have its error line compared.
  if (!refused && sheet.rgb.size() > 3 * 64 * 64) return 0;
  // The arguments spell out the same options as the direct call above, so the command must give
  // the same picture or the same refusal.
  std::vector<std::string> args = {"f.zrk", "-o", "o.png", "--palette", options.ret_palette ? "ret" : "set"};
  if (options.screen) args.push_back("--screen");
  const Outcome render = RunOn(zrk::tool::RunRender, fs, args);
  Require(render.out.empty(), "render prints nothing on standard output");
  if (refused) {
    Require(render.status == 1 && render.err == *refused, "render refuses with the same line");
    Require(fs.files.count("o.png") == 0, "a refused render writes nothing");
    return 0;
  }
  Require(render.status == 0 && render.err.empty(), "a sheet is written silently");
  zrk::tool::PngPicture png;
  std::string reason;
  Require(zrk::tool::ReadPng(fs.files["o.png"], 1 << 20, png, reason) == zrk::tool::PngStatus::kOk,
          "the sheet is a PNG that reads back");
  // The sheet is written as a palette PNG: each index stands for its colour.
  const std::size_t pixels = sheet.rgb.size() / 3;
  Require(png.width == sheet.width && png.height == sheet.height && png.indexed && png.pixels.size() == pixels,
          "the PNG is the sheet, as a palette image");
  // The index is checked before it is used, because the next line reads the palette with it.
  for (std::size_t i = 0; i < pixels; ++i) {
    Require(png.pixels[i] < png.palette.size(), "every index is in the palette");
    const zrk::Rgb& c = png.palette[png.pixels[i]];
    Require(c.r == sheet.rgb[3 * i] && c.g == sheet.rgb[3 * i + 1] && c.b == sheet.rgb[3 * i + 2],
            "the PNG holds the sheet's colours");
  }
  return 0;
}
