// The script generator. Given positions are kept apart by giving each character its own
// 160-column slot, and only characters before the first drawn one get one, so that a
// given position never meets a drawn one in the compiler's check.
#include "support/script_generator.h"

#include <algorithm>
#include <array>

#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"

namespace zrk::test {

namespace {

// Builds a whole script and its image files from one seed, with each choice drawn in turn from a
// single Rng. GenerateScript first encodes the images and binds them to file numbers, then writes
// the character lines that refer to those numbers, then the texts and palettes, and stores the
// script beside its images. Because the draws share one state, adding, removing or reordering a
// draw changes everything after it for the same seed. Later ranges lean on earlier ones: image
// sizes bound the display limits, which bound the given positions.
class Rng {
 public:
  // The added constant keeps seed 0 from giving an all-zero state, which the shifts in Next could
  // never leave.
  explicit Rng(std::uint32_t seed) : state_(seed * 747796405u + 2891336453u) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // lo..hi inclusive.
  int In(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1)); }
  // Takes one draw whatever the outcome; Chance(20) holds for the draws 0 to 19 out of 0 to 99.
  bool Chance(int percent) { return In(0, 99) < percent; }

 private:
  std::uint32_t state_;
};

// What the character lines need to know of an image once it is encoded; the heights limit where a
// character may stand.
struct Image {
  std::string name;
  int width = 0;
  int height = 0;
};

// Bytes that a script value may hold: printable ASCII but the comment mark, and now and
// then a CP932 double-byte character.
std::string Text(Rng& rng, int max_bytes) {
  std::string s;
  const int n = rng.In(0, max_bytes);
  // A double-byte character is added as a whole pair, so the text never ends in half of one. A
  // target of 0 gives an empty value.
  while (static_cast<int>(s.size()) < n) {
    if (rng.Chance(20)) {
      s += static_cast<char>(0x82);
      // With lead byte 0x82 these trail bytes are the hiragana of CP932. They all lie above ASCII,
      // so none can be taken for the comment mark.
      s += static_cast<char>(rng.In(0x9F, 0xF1));
    } else {
      // The range starts just after the space, so a value holds no blanks that trimming could
      // change.
      char c = static_cast<char>(rng.In(0x21, 0x7E));
      if (c == ';') c = ':';
      s += c;
    }
  }
  return s;
}

// Sixteen comma-separated colours of three hex digits, such as 0x0F3, with each digit drawn on its
// own.
std::string Palette(Rng& rng) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += i ? "," : "";
    s += "0x";
    for (int d = 0; d < 3; ++d) s += kHex[rng.In(0, 15)];
  }
  return s;
}

// Sets random bits beyond the width in the last byte of every stored row of an IG file.
void SetPaddingBits(std::vector<std::uint8_t>& ig, int width, int height, Rng& rng) {
  // Width 10 leaves 2 used bits in the last byte, so the mask below is 0xFF >> 2 = 0x3F. A width
  // that fills its last byte has no padding to set.
  const int used = width % 8;
  if (used == 0) return;
  const int row_bytes = (width + 7) / 8;
  for (int r = 0; r < 3 * height; ++r) {
    // The rows of the three planes follow the 16-byte header without gaps: with 2-byte rows, the
    // last byte of row 0 is at 17 and that of row 1 at 19. The OR leaves the picture's own bits as
    // they are.
    ig[16 + static_cast<std::size_t>(r) * row_bytes + row_bytes - 1] |=
        static_cast<std::uint8_t>(rng.Next() & (0xFFu >> used));
  }
}

}  // namespace

GeneratedScript GenerateScript(std::uint32_t seed) {
  Rng rng(seed);
  GeneratedScript out;
  // The seed in the leading comment is enough to generate a failing script again.
  std::string script = "; generated script " + std::to_string(seed) + "\n";
  const auto line = [&](const std::string& text) { script += text + "\n"; };

  // Images under file numbers in a shuffled order.
  std::array<int, 8> numbers = {1, 2, 3, 4, 5, 6, 7, 8};
  // Swapping within the shrinking range 0..i keeps the numbers a permutation, so no two images get
  // the same FileName number.
  for (int i = 7; i > 0; --i) std::swap(numbers[i], numbers[rng.In(0, i)]);
  std::vector<Image> images(rng.In(1, 6));
  std::array<Rgb, 16> mag_palette{};
  // Multiplying by 17 spreads a 4-bit level over the full byte: 0 stays 0, 8 becomes 136 and 15
  // becomes 255. The braces fix the order of the three draws, which separate function arguments
  // would not.
  for (Rgb& c : mag_palette) c = {static_cast<std::uint8_t>(rng.In(0, 15) * 17),
                                  static_cast<std::uint8_t>(rng.In(0, 15) * 17),
                                  static_cast<std::uint8_t>(rng.In(0, 15) * 17)};
  std::string mag_name;
  for (std::size_t f = 0; f < images.size(); ++f) {
    Image& im = images[f];
    im.width = rng.In(1, 48);
    im.height = rng.In(1, 40);
    const IndexedImage picture = RandomImage(im.width, im.height, rng.Next());
    const int kind = rng.In(0, 2);
    im.name = "pic" + std::to_string(f) + (kind == 0 ? ".pck" : kind == 1 ? ".i_g" : ".mag");
    std::vector<std::uint8_t> bytes;
    if (kind == 0) bytes = EncodePck(picture);
    if (kind == 1) {
      bytes = EncodeIg(picture);
      if (rng.Chance(40)) SetPaddingBits(bytes, im.width, im.height, rng);
    }
    if (kind == 2) {
      bytes = EncodeMag(picture, mag_palette, rng.In(0, 7));
      // With several MAG images the last one is kept as the possible palette source.
      mag_name = im.name;
    }
    out.files[im.name] = std::move(bytes);
    line("FileName" + std::to_string(numbers[f]) + " = " + im.name);
  }

  const int chars = rng.In(1, 4);
  line("CharNo = " + std::to_string(chars));
  // Turns false at the first drawn character and stays so, which makes the given positions a
  // leading run of the characters.
  bool all_given_so_far = true;
  for (int j = 0; j < 4; ++j) {
    const std::string k = "Char" + std::to_string(j + 1);
    if (j >= chars) {
      // Characters beyond CharNo keep what the script gives them.
      if (rng.Chance(30)) line(k + "SizeX = " + std::to_string(rng.In(1, 255)));
      if (rng.Chance(30)) line(k + "DispX = " + std::to_string(rng.In(0, 640)));
      if (rng.Chance(30)) line(k + "DispY = " + std::to_string(rng.In(0, 1000)));
      if (rng.Chance(30)) line(k + "Move2AddX = " + std::to_string(rng.In(-128, 127)));
      continue;
    }
    const int p1 = rng.In(0, static_cast<int>(images.size()) - 1);
    const int p2 = rng.Chance(30) ? p1 : rng.In(0, static_cast<int>(images.size()) - 1);
    line(k + "Pattern1 = FileName" + std::to_string(numbers[p1]));
    // Left out only when both patterns are the same image; a different second image must be named.
    if (p2 != p1 || rng.Chance(50)) line(k + "Pattern2 = FileName" + std::to_string(numbers[p2]));
    // The taller pattern counts, since both are shown at the same position.
    const int size_y = std::max(images[p1].height, images[p2].height);
    const int min_y = rng.In(0, 150);
    // The lower bound is at most 150 + 40 + 16 = 206, so the range up to 400 is never empty.
    const int max_y = rng.In(min_y + size_y + 16, 400);
    // The line may be missing only when the value is 48, and the one below only when it is 400;
    // any other value has to be written.
    if (min_y != 48 || rng.Chance(50)) line(k + "DispMinY = " + std::to_string(min_y));
    if (max_y != 400 || rng.Chance(50)) line(k + "DispMaxY = " + std::to_string(max_y));
    if (all_given_so_far && rng.Chance(50)) {
      // An image is at most 48 wide, so it stays in its slot: for j = 2, X is 320 to 400 and the
      // last column is at most 447, short of the next slot at 480.
      line(k + "DispX = " + std::to_string(160 * j + rng.In(0, 80)));
      // The upper end keeps the taller pattern's bottom edge within max_y.
      line(k + "DispY = " + std::to_string(rng.In(min_y, max_y - size_y)));
    } else {
      all_given_so_far = false;
      out.drawn |= 1u << j;
      if (rng.Chance(20)) line(k + "DispY = " + std::to_string(rng.In(0, 400)));  // replaced by the draw
    }
    if (rng.Chance(40)) line(k + "Pt1Time = " + std::to_string(rng.In(0, 255)));
    if (rng.Chance(40)) line(k + "Pt2Time = " + std::to_string(rng.In(0, 255)));
    if (rng.Chance(40)) line(k + "Per255 = " + std::to_string(rng.In(0, 300)));
    if (rng.Chance(40)) line(k + "AnimeMode = " + std::to_string(rng.In(0, 255)));
    for (const char* set : {"Move1", "Move2"}) {
      if (rng.Chance(50)) line(k + set + "MaskX = " + std::to_string(rng.In(0, 255)));
      if (rng.Chance(50)) line(k + set + "MaskY = " + std::to_string(rng.In(0, 255)));
      if (rng.Chance(50)) line(k + set + "AddX = " + std::to_string(rng.In(-128, 127)));
      if (rng.Chance(50)) line(k + set + "AddY = " + std::to_string(rng.In(-128, 127)));
      if (rng.Chance(50)) line(k + set + "TimeMask = " + std::to_string(rng.In(0, 255)));
      if (rng.Chance(50)) line(k + set + "TimeAdd = " + std::to_string(rng.In(1, 256)));
    }
  }
  if (rng.Chance(60)) line("Message = " + Text(rng, 40));
  if (rng.Chance(60)) line("Desiner = " + Text(rng, 20));
  if (rng.Chance(50)) line("Time = " + std::to_string(rng.In(1, 65535)));
  // A MAG name and a literal palette exclude each other, so the script has at most one SetPalet
  // line.
  if (!mag_name.empty() && rng.Chance(30)) {
    line("SetPalet = " + mag_name);
  } else if (rng.Chance(50)) {
    line("SetPalet = " + Palette(rng));
  }
  if (rng.Chance(40)) line("RetPalet = " + Palette(rng));
  if (rng.Chance(50)) line(std::string("XChangePlane = ") + "BRG"[rng.In(0, 2)]);
  out.files[out.script_name] = std::vector<std::uint8_t>(script.begin(), script.end());
  return out;
}

}  // namespace zrk::test
