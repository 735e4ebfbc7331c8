// Writes the seed corpus of every fuzz target: valid script lines and scripts, and images
// made with the project's own IG, PCK and MAG writers. Run once to refresh the seeds:
//   make_corpus OUTPUT_FOLDER     (normally fuzz/corpus)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

#include "fuzz_images.h"
#include "fuzz_support.h"
#include "base/file_system.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "platform/real_file_system.h"
#if defined(ZRK_TOOL_SEEDS)
#include "base/console.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/png/png_io.h"
#include "fuzz_disk_images.h"
#endif

namespace {

using zrk::fuzz::Picture;
using zrk::fuzz::TestPalette;

// Builds each seed in memory as a byte string and hands it to one CorpusWriter, which files it
// under a folder per target. main goes from fixed text tables to generated pictures, runs those
// through the image encoders, and joins scripts with encoded images for the pipeline seeds. With
// ZRK_TOOL_SEEDS defined, the same scripts and images also go through the compiler in memory to
// make resource files. Pictures come from fixed arguments, and write failures gather in the
// writer, to be looked at once at the end.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Keeps one success flag over all seeds, so that callers need not check each Add and main asks
// ok() once after the last.
class CorpusWriter {
 public:
  explicit CorpusWriter(std::filesystem::path root) : root_(std::move(root)) {}

  // Writes one seed of `target` under `name`.
  void Add(const std::string& target, const std::string& name, const std::string& bytes) {
    // The target is the folder and the name is the file, so "20x10-same" can exist under ig, pck
    // and mag at once. A second Add with the same target and name replaces the first. An existing
    // folder is no error here, so a rerun works.
    std::filesystem::path dir = root_ / target;
    std::filesystem::create_directories(dir);
    zrk::RealFileSystem fs;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The write stands before `&& ok_` on purpose: with the operands swapped, one failure would
    // short-circuit every later write. As it is, the remaining seeds are still written and the
    // flag stays false.
    ok_ = zrk::WriteWholeFile(fs, (dir / name).string(), {data, bytes.size()}) && ok_;
  }
  bool ok() const { return ok_; }

 private:
  std::filesystem::path root_;
  bool ok_ = true;
};

// A block size of two bytes followed by the image file.
std::string Sized(int width, int height, const std::vector<std::uint8_t>& file) {
  std::string s;
  // Each side is stored in a single byte, so only 0 to 255 survive the cast: 29 by 12 gives the
  // bytes 1D 0C, while 256 would turn into 0.
  s += static_cast<char>(width);
  s += static_cast<char>(height);
  return s + Text(file);
}

// Pairs of seed name and line, the line without a line feed. They are plain C strings, so a zero
// byte would end the seed early. A hex escape takes in every hex digit behind it, so text that
// follows one must start with another character or in a new literal.
const char* const kLines[][2] = {
    {"charno", "CharNo=2"},
    {"sizex", "Char1SizeX=32"},
    {"sizey-wrap", "char1sizey=257"},
    {"dispminy", "Char1DispMinY=48"},
    {"dispmaxy", "CHAR2DISPMAXY=400"},
    {"dispx", "Char3DispX=640"},
    {"dispy", "Char4DispY=1000"},
    {"animemode", "Char1AnimeMode=1"},
    {"pt1time", "Char2Pt1Time=20"},
    {"pt2time", "Char2Pt2Time=8"},
    {"per255", "Char1Per255=300"},
    {"pattern1", "Char1Pattern1=FileName8"},
    {"pattern2", "Char4Pattern2=FileName1"},
    {"move1-maskx", "Char2Move1MaskX=3"},
    {"move1-masky", "Char2Move1MaskY=255"},
    {"move1-addx", "Char2Move1AddX=-3"},
    {"move1-addy", "Char1Move1AddY=+4"},
    {"move2-timemask", "Char3Move2TimeMask=63"},
    {"move2-timeadd", "Char3Move2TimeAdd=30"},
    {"move1-timeadd-zero", "Char4Move1TimeAdd=0"},
    {"filename", "FileName1=walk.pck"},
    {"filename-long", "FileName8=a-name-of-more-than-thirty-one-bytes.mag"},
    {"message", "Message=Night\x83\x56\x81\x5B\x83\x93sea"},
    {"desiner", "Desiner=zrkmake\x8A\xBF\x8E\x9A"},
    {"setpalet-numbers", "SetPalet=0,0x00F,0X0F0,0ff,F00,-F0F,+FF0,FFF,0,00C,0C0,0CC,C00,C0C,CC0,CCC"},
    {"setpalet-seventeen", "SetPalet=1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10,11"},
    {"setpalet-fifteen", "SetPalet=1,2,3,4,5,6,7,8,9,A,B,C,D,E,F"},
    {"setpalet-mag", "SetPalet=room.mag"},
    {"setpalet-mag-256", "SetPalet=wide.mag"},
    {"setpalet-mag-cut", "SetPalet=cut.mag"},
    {"setpalet-not-mag", "SetPalet=text.mag"},
    {"setpalet-missing", "SetPalet=missing.mag"},
    {"retpalet", "RetPalet=0x000,0x00F,0x0F0,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0,1,2,3,4,5,6,123456789"},
    {"xchangeplane", "XChangePlane=Green"},
    {"time", "Time=65535"},
    {"time-suffix", "Time=200abc"},
    {"char-out-of-range", "Char5SizeX=3"},
    {"charno-out-of-range", "CharNo=5"},
};

// Pairs of seed name and whole script, with adjacent literals joined into one. The break after
// \x1A is needed: the C of "Char1SizeX" is a hex digit and would otherwise become part of the
// escape.
const char* const kScripts[][2] = {
    {"full",
     "; two characters\n"
     "CharNo = 2\n"
     "FileName1=walk.pck\n"
     "FileName2=stand.i_g\n"
     "FileName3=sprite.mag\n"
     "Char1Pattern1=FileName1\r\n"
     "Char1Pattern2=FileName2\n"
     "Char1Move1AddX = -4 ; fast\n"
     "Char2Pattern1=FileName3\n"
     "Char2DispX=300\n"
     "Char2DispY=200\n"
     "Time=100\n"
     "Message=Hello\n"
     "Desiner=zrk\n"
     "SetPalet=room.mag\n"
     "RetPalet=0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F\n"
     "XChangePlane=G\n"},
    {"crlf-and-eof-mark",
     "CharNo=1\r\n;comment\r\n\tChar1DispMinY = 100\r\nTime=60\r\n\x1A"
     "Char1SizeX=0\n"},
    {"last-line-open", "CharNo=4\nChar4Per255=12\nMessage=no line feed"},
    {"syntax-error", "CharNo=1\n\n;x\nColour=3\n"},
    {"value-error", "Char1SizeX=256\n"},
    {"palette-count", "SetPalet=1,2,3\n"},
    // What the check explains: controls in names, CR-only line ends, a mark in a comment,
    // numbers that are no plain digits, CP932 and UTF-8 in one script.
    {"control-bytes", "CharNo=1\nFileName1=fi\x1b[2Jsh1.pck\nDe\x1b[8msiner=\x07x\nChar1Pattern1=FileName1\n"},
    {"cr-only", "CharNo=1\rFileName1=fish1.pck\rChar1Pattern1=FileName1\rChar1DispX=100\rChar1DispY=100\r"},
    {"eof-mark-in-comment", "CharNo=1\nFileName1=fish1.pck\n; the end \x1a\nChar1Pattern1=FileName1\n"},
    {"number-forms",
     "CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\nChar1DispX = \x82\x52\x82\x4f\x82\x4f\nChar1DispY=3OO\n"
     "Char1Pt1Time=999\nChar1Move1MaskX=-1\nFileName1 = Fish1.PCK\nCharNum=1\nTiem=3\n"},
    {"names-cp932-utf8", "CharNo=1\nFileName1=\x8a\x43.pck\nMessage=\xe3\x81\x82 \xe3\x81\x84\nChar1Pattern1=FileName1\n"},
};

// `text` as UTF-16 with a byte-order mark, little-endian or big-endian, as Notepad saves it.
std::string Utf16(const std::string& text, bool little) {
  std::string out = little ? "\xFF\xFE" : "";
  for (const char c : text) {
    // Each byte becomes one 16-bit unit with a zero high half, which is right for ASCII text only:
    // 'C' (43) gives 43 00 little-endian and 00 43 big-endian. The zero is built by count because
    // appending the literal "\0" would add nothing.
    out += little ? std::string(1, c) : std::string(1, '\0');
    out += little ? std::string(1, '\0') : std::string(1, c);
  }
  return out;
}

// The whole-pipeline seeds: a script and the four images it may name (kPartNames).
struct PipelineSeed {
  const char* name;
  // Owned here, since AddToolSeeds is later given c_str() pointers into the first two seeds.
  std::string script;
};

#if defined(ZRK_TOOL_SEEDS)
// The resource file that the compiler writes for `script` over the pipeline images, or
// nothing when the compile fails.
std::string Compiled(const std::string& script, const std::string (&images)[4]) {
  zrk::MemoryFileSystem fs;
  fs.files["s.zrc"].assign(script.begin(), script.end());
  // Entry 0 of kPartNames is passed over, because the script takes the first place among the
  // joined parts; image i goes under name i + 1.
  for (std::size_t i = 0; i < 4; ++i) fs.files[zrk::fuzz::kPartNames[i + 1]].assign(images[i].begin(), images[i].end());
  zrk::DriverInput run;
  run.args = {"s.zrc"};
  // By the SOURCE_DATE_EPOCH convention a fixed value takes the place of the clock, so that a
  // rerun does not change the seeds.
  run.source_date_epoch = "722";
  zrk::BufferConsole console;
  if (zrk::RunZrkmake(run, fs, console) != 0) return {};
  // OutputName turns "s.zrc" into "s.zrk", which is where the result is picked up.
  return Text(fs.files["s.zrk"]);
}

// The seeds of zrktool's targets: resource files written by the compiler (whole, cut and
// with a moved offset), and PNGs written by the tool's own PNG writer behind the byte that
// picks the output format.
void AddToolSeeds(CorpusWriter& w, const std::string (&images)[4], const char* const (&scripts)[3]) {
  // In step with `scripts`, whose CharNo values are 2, 4 and 1 in this order.
  const char* const names[] = {"two-characters", "four-characters", "one-character"};
  for (int k = 0; k < 3; ++k) {
    const std::string zrk = Compiled(scripts[k], images);
    // A script that no longer compiles stops the whole run, so the cuts and byte changes below
    // never work on an empty string.
    if (zrk.empty()) {
      std::fprintf(stderr, "make_corpus: the %s seed does not compile\n", names[k]);
      std::exit(1);
    }
    w.Add("tool_resource", names[k], zrk);
    // Only the first resource file is damaged, as the byte positions below are fixed numbers that
    // fit its layout. Another script in first place would need them checked again.
    if (k == 0) {
      w.Add("tool_resource", "cut-in-a-block", zrk.substr(0, zrk.size() - 7));
      w.Add("tool_resource", "header-only", zrk.substr(0, 310));
      std::string moved = zrk;
      moved[148] = static_cast<char>(0x30);  // character 1's Pattern2Offset
      moved[153] = 1;                        // a reserved byte
      w.Add("tool_resource", "moved-offset", moved);
    }
  }
  const auto palette = TestPalette();
  for (const auto& [name, picture, entries] :
       {std::tuple{"palette-8", Picture(13, 7, 0, 1), 8}, std::tuple{"palette-16", Picture(20, 10, 1, 2), 16},
        std::tuple{"palette-small", Picture(3, 2, 2, 3), 4}}) {
    zrk::IndexedImage image = picture;
    // Folds every pixel into the shortened palette, so that no index points past its end: with 8
    // entries, 13 becomes 5.
    for (std::uint8_t& p : image.pixels) p = static_cast<std::uint8_t>(p % entries);
    const std::vector<zrk::Rgb> colours(palette.begin(), palette.begin() + entries);
    const std::string png = Text(zrk::tool::EncodeIndexedPng(image, colours));
    // The same PNG is stored three times behind the bytes 0, 1 and 2, giving names such as
    // "palette-8-0".
    for (int kind = 0; kind < 3; ++kind) w.Add("tool_png", std::string(name) + "-" + std::to_string(kind), std::string(1, static_cast<char>(kind)) + png);
  }
  // RGB pictures with 3 and with 12 colours, and one cut short.
  for (const auto& [name, width, height, colours] :
       {std::tuple{"rgb-3", 9, 5, 3}, std::tuple{"rgb-12", 30, 8, 12}}) {
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Each row starts two colours further on, which makes diagonals: x = 8, y = 4 with 3
        // colours gives 16 % 3 = 1. Both widths are at least the colour count, so every colour
        // does appear.
        const zrk::Rgb c = palette[static_cast<std::size_t>((x + 2 * y) % colours)];
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
      }
    }
    const std::string png = Text(zrk::tool::EncodeRgbPng(width, height, rgb));
    for (int kind = 0; kind < 3; ++kind) w.Add("tool_png", std::string(name) + "-" + std::to_string(kind), std::string(1, static_cast<char>(kind)) + png);
    // A PNG ends in a 12-byte IEND chunk, so dropping 20 bytes removes that and the last 8 bytes
    // of the chunk before it.
    if (colours == 3) w.Add("tool_png", "rgb-cut", std::string(1, '\1') + png.substr(0, png.size() - 20));
  }
  for (const auto& [name, input] : zrk::fuzz::DiskSeeds()) w.Add("disk", name, input);
}
#endif

}  // namespace

// Exit status 2 means wrong usage, 1 a seed that could not be written or compiled, 0 success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus OUTPUT_FOLDER\n");
    return 2;
  }
  CorpusWriter w(argv[1]);
  const auto palette = TestPalette();

  for (const auto& line : kLines) w.Add("script_line", line[0], line[1]);
  for (const auto& script : kScripts) w.Add("script", script[0], script[1]);
  using namespace std::string_literals;
  // The s suffix keeps the literal's full length; as a plain C string the seed would stop at "AB".
  w.Add("script", "zero-in-line", "CharNo=1\nMessage=AB\0CD\nTime=7\n"s);
  const std::string plain = "CharNo=1\nFileName1=fish1.pck\nChar1Pattern1=FileName1\nChar1DispX=100\nChar1DispY=100\n";
  w.Add("script", "utf16", Utf16(plain, true));
  w.Add("script", "utf16-be", Utf16(plain, false));

  // Images at their own size, at a larger and at a smaller block size.
  struct Shape {
    int width, height, kind;
  } shapes[] = {{8, 8, 0}, {20, 10, 1}, {13, 7, 0}, {37, 5, 1}, {64, 3, 2}, {3, 17, 1}};
  int n = 0;
  for (const Shape& s : shapes) {
    // n + 1 gives each shape its own last argument, 1 to 6, and the same one on every run.
    const zrk::IndexedImage image = Picture(s.width, s.height, s.kind, static_cast<std::uint32_t>(n + 1));
    const std::vector<std::uint8_t> ig = zrk::EncodeIg(image);
    const std::vector<std::uint8_t> pck = zrk::EncodePck(image);
    // Over the six shapes the last two arguments run through 0, 3, 6, 1, 4, 7 and 0, 1, 2, 0, 1,
    // 2, so no two images share the same pair.
    const std::vector<std::uint8_t> mag = zrk::EncodeMag(image, palette, (n * 3) % 8, n % 3);
    // A 20x10 image gets the blocks 20x10, 29x12 and 11x6. Adding 1 after halving keeps a side
    // from reaching 0, and the largest side, 64 + 9 = 73, still fits the byte that Sized writes.
    const int sizes[][2] = {
        {s.width, s.height}, {s.width + 9, s.height + 2}, {s.width / 2 + 1, s.height / 2 + 1}};
    const char* const labels[] = {"same", "larger", "smaller"};
    for (int k = 0; k < 3; ++k) {
      // The name carries the image's size, not the block's: "20x10-smaller" holds an 11x6 block.
      const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) + "-" + labels[k];
      w.Add("ig", name, Sized(sizes[k][0], sizes[k][1], ig));
      w.Add("pck", name, Sized(sizes[k][0], sizes[k][1], pck));
      w.Add("mag", name, Sized(sizes[k][0], sizes[k][1], mag));
    }
    ++n;
  }
  // A MAG image at the right edge of the page, and the largest block.
  const zrk::IndexedImage wide = Picture(40, 6, 1, 9);
  // 600 plus the width of 40 ends exactly at 640.
  w.Add("mag", "right-edge", Sized(40, 6, zrk::EncodeMag(wide, palette, 600)));
  // 255 is the most that one size byte can hold; the picture itself is only 9x4.
  w.Add("pck", "largest-block", Sized(255, 255, zrk::EncodePck(Picture(9, 4, 0, 5))));

  // Kept in a variable because the 256-colour and the cut seed are both derived from these bytes.
  const std::vector<std::uint8_t> room = zrk::EncodeMag(Picture(16, 8, 1, 3), palette, 5);
  w.Add("mag_palette", "room", Text(room));
  w.Add("mag_palette", "long-comment",
        Text(zrk::EncodeMag(Picture(8, 2, 2, 7), palette, 0, 0, std::string(1100, 'c'))));
  w.Add("mag_palette", "256-colours", Text(zrk::fuzz::As256Colours(room)));
  w.Add("mag_palette", "cut", Text(room).substr(0, 60));

  const zrk::IndexedImage walk = Picture(20, 10, 0, 1);
  const zrk::IndexedImage stand = Picture(24, 12, 1, 2);
  const zrk::IndexedImage sprite = Picture(16, 16, 1, 3);
  const zrk::IndexedImage ghost = Picture(28, 34, 0, 4);
  // The order is IG, PCK, MAG, MAG and must stay that of kPartNames from entry 1 on, since the
  // images are matched to names by position alone. AddToolSeeds takes an array of exactly four.
  const std::string images[] = {Text(zrk::EncodeIg(stand)), Text(zrk::EncodePck(walk)),
                                Text(zrk::EncodeMag(sprite, palette, 3)),
                                Text(zrk::EncodeMag(ghost, palette, 0))};
  // The first two entries are also compiled for the tool seeds, so they must stay valid scripts
  // with two and four characters.
  const PipelineSeed seeds[] = {
      {"all-formats",
       "CharNo=2\nFileName1=p.pck\nFileName2=i.i_g\nFileName3=m.mag\nChar1Pattern1=FileName1\n"
       "Char1Pattern2=FileName2\nChar2Pattern1=FileName3\nChar2DispX=300\nChar2DispY=200\nTime=100\n"
       "Message=Hello\nSetPalet=m.mag\nXChangePlane=G\n"},
      {"shared-files",
       "CharNo=4\nFileName1=i.i_g\nFileName2=p.pck\nFileName3=m.mag\nFileName4=n.mag\n"
       "Char1Pattern1=FileName1\nChar2Pattern1=FileName2\nChar2Pattern2=FileName1\n"
       "Char3Pattern1=FileName3\nChar3Pattern2=FileName4\nChar4Pattern1=FileName4\n"
       "Char4DispX=600\nChar4DispY=300\nChar4DispMinY=200\nChar1DispMinY=48\nChar1DispMaxY=120\n"
       "Char1Move1MaskX=0\nChar1Move1AddX=3\nChar2Move1TimeAdd=5\nTime=30\nXChangePlane=b\n"
       "SetPalet=n.mag\nRetPalet=0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F\nMessage=\x83\x56\x81\x5B\nDesiner=zrk\n"},
      {"tight-band",
       "CharNo=3\nFileName5=n.mag\nChar1Pattern1=FileName5\nChar2Pattern1=FileName5\nChar3Pattern1="
       "FileName5\n"
       "Char1DispMinY=300\nChar1DispMaxY=350\nChar2DispMinY=300\nChar2DispMaxY=350\nChar3DispMinY=300\n"
       "Char3DispMaxY=350\nTime=65535\n"},
      {"missing-file",
       "CharNo=1\nFileName2=P.PCK\nFileName1=p.pck\nChar1Pattern1=FileName1\nChar1Pattern2=FileName1\n"},
      {"named-but-unused", "CharNo=1\nFileName1=p.pck\nFileName8=i.i_g\nChar1Pattern1=FileName1\n"},
  };
  for (const PipelineSeed& seed : seeds) {
    // The script must come first, with the images behind it in their array order.
    std::vector<std::string> parts = {seed.script};
    for (const std::string& image : images) parts.push_back(image);
    w.Add("pipeline", seed.name, zrk::fuzz::JoinParts(parts));
  }
  // A PCK header that claims the largest size over a short file.
  {
    std::vector<std::string> parts = {
        "CharNo=1\nFileName1=p.pck\nChar1Pattern1=FileName1\nChar1DispMinY=0\nChar1DispMaxY=400\n"};
    parts.push_back(images[0]);
    // The length 4 is given because the bytes hold zeros; without it the string would end after
    // the first FF. Read as little-endian 16-bit numbers they are 255 and 255, with only five
    // bytes of data behind them.
    parts.push_back(std::string("\xFF\x00\xFF\x00", 4) + "short");
    w.Add("pipeline", "short-large-pck", zrk::fuzz::JoinParts(parts));
    // Two different patterns of the largest size do not fit the pattern area.
    parts[0] += "FileName2=i.i_g\nChar1Pattern2=FileName2\n";
    // Replaces the valid IG image after the previous seed has been written, while parts[2] keeps
    // its PCK header, so both patterns now claim 255 by 255. \xFD stands in its own literal
    // because the B of "BRG" is a hex digit and would be read into the escape.
    parts[1] = std::string(
                   "\xFD"
                   "BRG    255 255 ") +
               "short";
    w.Add("pipeline", "area-too-large", zrk::fuzz::JoinParts(parts));
  }

#if defined(ZRK_TOOL_SEEDS)
  // These pointers reach into `seeds`, which lives until main returns and is const, so they stay
  // valid throughout the call.
  const char* const tool_scripts[3] = {seeds[0].script.c_str(), seeds[1].script.c_str(),
                                       "CharNo=1\nFileName1=m.mag\nChar1Pattern1=FileName1\nSetPalet=m.mag\n"};
  AddToolSeeds(w, images, tool_scripts);
#endif

  if (!w.ok()) {
    std::fprintf(stderr, "make_corpus: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
