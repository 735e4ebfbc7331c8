// The resource set: the defaults of a fresh set, and the 310-byte header image that the
// resource file carries, field by field at its offset.
#include "base/resource_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

// Checks what InitResourceSet leaves in a set and how WriteHeaderBytes and ReadHeaderBytes lay out
// the header image, against offsets and hex written by hand. HeaderFields supplies a table of
// setters with the bytes each must produce: one test applies the rows singly to a fresh header,
// another applies them together and sends the result through a write, a read and a second write.
// Range cuts a piece out of the image as hex text, and Normal gives the expected listing the same
// form. Each test initialises its own set, so they can run in any order.
std::string Range(const std::array<std::uint8_t, kHeaderSize>& bytes, std::size_t from, std::size_t size) {
  return test::Hex(std::span<const std::uint8_t>(bytes.data() + from, size));
}
// Also removes the trailing space that Repeat leaves, which would otherwise make equal bytes
// compare as different text.
std::string Normal(const std::string& hex) { return test::Hex(test::FromHex(hex)); }
// Each byte is followed by a space, the last one too, so the result must go through Normal before
// it is compared.
std::string Repeat(const char* byte_hex, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(byte_hex) + " ";
  return out;
}

// Sixteen 16-bit entries, low byte first. Entry 14 is bytes 28 and 29, 0C 0C, or 0xC0C;
// FreshWorkingData checks the same entry in kDefaultPalette, so a change to it touches both tests.
constexpr const char* kFreshPalette =
    "00 00 0F 00 F0 00 FF 00 00 0F 0F 0F F0 0F FF 0F 00 00 0C 00 C0 00 CC 00 00 0C 0C 0C 0C 0C CC 0C";
// The 41 bytes of one record, numbers low byte first. At offset 12 DispMaxY is 90 01, which is
// 0x190 or 400; at offset 16 DispY is 9C FF, which is -100 as a signed 16-bit value.
constexpr const char* kFreshCharRecord =
    "00 00 00 00 00 00 00 00 00 00 30 00 90 01 9C FF 9C FF 1E 1E 1E 00 28 01 03 03 03 03 FE FE F8 FF "
    "00 00 00 3F 01 3F 01 00 00";

TEST(ResourceSet, FreshHeaderBytes) {
  ResourceSet set;
  InitResourceSet(set);
  const auto bytes = WriteHeaderBytes(set.Header);
  struct Case {
    const char* name;
    std::size_t from;
    std::string want;
  } cases[] = {
      {"signature", 0, "5A 52 4B 20 20 20 56 65 72 20 30 2E 38 20"},
      {"message spaces", 14, Repeat("20", 32)},
      {"message end, desiner, desiner end", 46, Repeat("24", 18)},
      {"counts, time, plane table", 64, "00 00 B4 00 B4 00 00 A8 00 B0 00 B0 00 00 00 00 00 80"},
      {"set palette", 82, kFreshPalette},
      {"return palette", 114, kFreshPalette},
      {"char record 1", 146, kFreshCharRecord},
      {"char record 2", 187, kFreshCharRecord},
      {"char record 3", 228, kFreshCharRecord},
      {"char record 4", 269, kFreshCharRecord},
  };
  // A row's size comes from its own hex, so a listing that is too short would pass by comparing
  // less. The sum catches that: 14 + 32 + 18 + 18 + 32 + 32 + 4 * 41 = 310.
  std::size_t covered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string want = Normal(c.want);
    const std::size_t size = test::FromHex(c.want).size();
    EXPECT_EQ(Range(bytes, c.from, size), want);
    covered += size;
  }
  // The ranges above tile the whole header.
  EXPECT_EQ(covered, kHeaderSize);
}

TEST(ResourceSet, FreshWorkingData) {
  ResourceSet set;
  // Dirty the set first: initialisation must not rely on a freshly constructed record.
  set.XChangePlane = 2;
  // The elements made dirty are at index 3, 2 and 1, not 0, so an initialisation that resets just
  // the first element of an array is noticed.
  set.PatternFile[3].FileName[0] = 'x';
  set.PatternFile[3].DataOffset = 7;
  set.PatternFile[3].Width = 9;
  set.PatternPair[2].Pattern2 = 5;
  set.Header.CharRecord[1].VelocityX = 4;
  set.Header.CharNo = 3;
  InitResourceSet(set);
  EXPECT_EQ(set.XChangePlane, -1);
  for (const PatternFile& f : set.PatternFile) {
    // Built from the iterator pair, so all 32 bytes are compared; building it from a char pointer
    // would stop at the first zero and miss stale bytes behind it.
    EXPECT_EQ(std::string(f.FileName.begin(), f.FileName.end()), std::string(32, '\0'));
    EXPECT_EQ(FileNameText(f), "");
    // The unset mark is -1 here and in the pattern pairs below, while width and height go back to
    // 0.
    EXPECT_EQ(f.DataOffset, -1);
    EXPECT_EQ(f.Width, 0);
    EXPECT_EQ(f.Height, 0);
  }
  for (const PatternPair& p : set.PatternPair) {
    EXPECT_EQ(p.Pattern1, -1);
    EXPECT_EQ(p.Pattern2, -1);
  }
  EXPECT_EQ(set.Header.CharRecord[1].VelocityX, 0);
  EXPECT_EQ(set.Header.CharNo, 0);
  EXPECT_EQ(kDefaultPalette.Entry[14], 0xC0C);
}

// Every header field set to a value of its own, with the bytes it must give at its offset.
struct Field {
  const char* name;
  // Counted from the start of the whole header image, also for fields inside a character record.
  std::size_t offset;
  // The number of bytes listed is also taken as the width of the field, so a 16-bit field needs
  // both of its bytes here.
  const char* hex;
  // A std::function because the record setters capture the helper rec, and a capturing lambda does
  // not convert to a plain function pointer.
  std::function<void(ResourceHeader&)> set;
};

std::vector<Field> HeaderFields() {
  // Record 2 (index 2) shows that records are found at 146 + 41 * k.
  constexpr std::size_t r = 146 + 41 * 2;
  // The return type must be spelled out: without it the lambda would return a copy of the record,
  // not the one inside h. The setters capture rec by value with [=], since they are called after
  // this function has returned and a reference to it would dangle.
  auto rec = [](ResourceHeader& h) -> CharRecord& { return h.CharRecord[2]; };
  // Arrays are probed at their first and last elements, which pins both position and length:
  // palette entry 15 is at 82 + 2 * 15 = 112. Values are chosen to show byte order and sign, as
  // 0x1234 gives 34 12, -5 gives FB FF and -3 gives FD.
  return {
      {"Message", 14, "41 42 43", [](ResourceHeader& h) {
         h.Message[0] = 'A';
         h.Message[1] = 'B';
         h.Message[2] = 'C';
       }},
      {"Message last byte", 45, "5A", [](ResourceHeader& h) { h.Message[31] = 'Z'; }},
      {"Desiner", 47, "83 65", [](ResourceHeader& h) {
         h.Desiner[0] = 0x83;
         h.Desiner[1] = 0x65;
       }},
      {"Desiner last byte", 62, "59", [](ResourceHeader& h) { h.Desiner[15] = 'Y'; }},
      {"CharNo", 64, "03", [](ResourceHeader& h) { h.CharNo = 3; }},
      {"CharNoCopy", 65, "04", [](ResourceHeader& h) { h.CharNoCopy = 4; }},
      {"Time", 66, "34 12", [](ResourceHeader& h) { h.Time = 0x1234; }},
      {"TimeCopy", 68, "FF FF", [](ResourceHeader& h) { h.TimeCopy = 0xFFFF; }},
      {"PlaneSegment", 70, "00 E0 01 B1 02 B2", [](ResourceHeader& h) {
         // Three 16-bit values from offset 70 fill the bytes up to 75, so PlaneOffset follows at
         // 76.
         h.PlaneTable.PlaneSegment = {0xE000, 0xB101, 0xB202};
       }},
      {"PlaneOffset", 76, "03 00 04 00 05 80", [](ResourceHeader& h) {
         h.PlaneTable.PlaneOffset = {0x0003, 0x0004, 0x8005};
       }},
      {"SetPalet entry 0", 82, "21 03", [](ResourceHeader& h) { h.SetPalet.Entry[0] = 0x321; }},
      {"SetPalet entry 15", 112, "EF BE", [](ResourceHeader& h) { h.SetPalet.Entry[15] = 0xBEEF; }},
      {"RetPalet entry 0", 114, "56 04", [](ResourceHeader& h) { h.RetPalet.Entry[0] = 0x456; }},
      {"RetPalet entry 15", 144, "0D F0", [](ResourceHeader& h) { h.RetPalet.Entry[15] = 0xF00D; }},
      {"Pattern1Offset", r + 0, "01 7F", [=](ResourceHeader& h) { rec(h).Pattern1Offset = 0x7F01; }},
      {"Pattern2Offset", r + 2, "02 80", [=](ResourceHeader& h) { rec(h).Pattern2Offset = 0x8002; }},
      {"CurrentPatternOffset", r + 4, "03 81",
       [=](ResourceHeader& h) { rec(h).CurrentPatternOffset = 0x8103; }},
      {"SizeX", r + 8, "40", [=](ResourceHeader& h) { rec(h).SizeX = 0x40; }},
      {"SizeY", r + 9, "FF", [=](ResourceHeader& h) { rec(h).SizeY = 0xFF; }},
      {"DispMinY", r + 10, "01 00", [=](ResourceHeader& h) { rec(h).DispMinY = 1; }},
      {"DispMaxY", r + 12, "8F 01", [=](ResourceHeader& h) { rec(h).DispMaxY = 399; }},
      {"DispX", r + 14, "80 02", [=](ResourceHeader& h) { rec(h).DispX = 640; }},
      {"DispY", r + 16, "FB FF", [=](ResourceHeader& h) { rec(h).DispY = -5; }},
      {"Pt1Time", r + 18, "11", [=](ResourceHeader& h) { rec(h).Pt1Time = 0x11; }},
      {"Pt2Time", r + 19, "12", [=](ResourceHeader& h) { rec(h).Pt2Time = 0x12; }},
      {"PatternTimer", r + 20, "13", [=](ResourceHeader& h) { rec(h).PatternTimer = 0x13; }},
      {"CurrentPattern", r + 21, "01", [=](ResourceHeader& h) { rec(h).CurrentPattern = 1; }},
      {"Per255", r + 22, "FF", [=](ResourceHeader& h) { rec(h).Per255 = 255; }},
      {"AnimeMode", r + 23, "07", [=](ResourceHeader& h) { rec(h).AnimeMode = 7; }},
      {"Move1MaskX", r + 24, "21", [=](ResourceHeader& h) { rec(h).Move1MaskX = 0x21; }},
      {"Move1MaskY", r + 25, "22", [=](ResourceHeader& h) { rec(h).Move1MaskY = 0x22; }},
      {"Move2MaskX", r + 26, "23", [=](ResourceHeader& h) { rec(h).Move2MaskX = 0x23; }},
      {"Move2MaskY", r + 27, "24", [=](ResourceHeader& h) { rec(h).Move2MaskY = 0x24; }},
      {"Move1AddX", r + 28, "FD", [=](ResourceHeader& h) { rec(h).Move1AddX = -3; }},
      {"Move1AddY", r + 29, "05", [=](ResourceHeader& h) { rec(h).Move1AddY = 5; }},
      {"Move2AddX", r + 30, "80", [=](ResourceHeader& h) { rec(h).Move2AddX = -128; }},
      {"Move2AddY", r + 31, "7F", [=](ResourceHeader& h) { rec(h).Move2AddY = 127; }},
      {"VelocityX", r + 32, "FE", [=](ResourceHeader& h) { rec(h).VelocityX = -2; }},
      {"VelocityY", r + 33, "06", [=](ResourceHeader& h) { rec(h).VelocityY = 6; }},
      {"Speed", r + 34, "08", [=](ResourceHeader& h) { rec(h).Speed = 8; }},
      {"Move1TimeMask", r + 35, "31", [=](ResourceHeader& h) { rec(h).Move1TimeMask = 0x31; }},
      {"Move1TimeAdd", r + 36, "32", [=](ResourceHeader& h) { rec(h).Move1TimeAdd = 0x32; }},
      {"Move2TimeMask", r + 37, "33", [=](ResourceHeader& h) { rec(h).Move2TimeMask = 0x33; }},
      {"Move2TimeAdd", r + 38, "34", [=](ResourceHeader& h) { rec(h).Move2TimeAdd = 0x34; }},
      {"MoveTimer", r + 39, "35", [=](ResourceHeader& h) { rec(h).MoveTimer = 0x35; }},
      {"last record DispY", 269 + 16, "02 01", [](ResourceHeader& h) { h.CharRecord[3].DispY = 0x102; }},
      {"first record MoveTimer", 146 + 39, "36", [](ResourceHeader& h) { h.CharRecord[0].MoveTimer = 0x36; }},
  };
}

TEST(ResourceSet, EachFieldLandsAtItsOffset) {
  ResourceSet fresh;
  InitResourceSet(fresh);
  const auto fresh_bytes = WriteHeaderBytes(fresh.Header);
  for (const Field& f : HeaderFields()) {
    SCOPED_TRACE(f.name);
    // A new copy for each row, so that the changes of earlier rows do not add up and hide a stray
    // write.
    ResourceHeader h = fresh.Header;
    f.set(h);
    const auto bytes = WriteHeaderBytes(h);
    const std::size_t size = test::FromHex(f.hex).size();
    EXPECT_EQ(Range(bytes, f.offset, size), Normal(f.hex));
    // Nothing outside the field's bytes moves.
    auto want = fresh_bytes;
    // The expected image is the fresh one with just these bytes laid over it, so comparing all 310
    // bytes also catches a setter or writer that touches a neighbouring field.
    const auto field = test::FromHex(f.hex);
    std::copy(field.begin(), field.end(), want.begin() + static_cast<std::ptrdiff_t>(f.offset));
    EXPECT_EQ(Range(bytes, 0, kHeaderSize), Range(want, 0, kHeaderSize));
  }
}

TEST(ResourceSet, HeaderRoundTripKeepsEveryFieldAndReservedBytesStayZero) {
  ResourceSet set;
  InitResourceSet(set);
  for (const Field& f : HeaderFields()) f.set(set.Header);
  // Fill every record, not only the ones the table touches, with bytes that differ from 0.
  for (CharRecord& c : set.Header.CharRecord) {
    // MoveTimer at offset 39 lies right before reserved byte 40, and Pattern1Offset of the next
    // record right after it. With both at all ones, a write that runs over or lands one byte off
    // shows up in the reserved byte.
    c.Pattern1Offset = 0xFFFF;
    c.CurrentPattern = 0xFF;
    c.MoveTimer = 0xFF;
  }
  const auto bytes = WriteHeaderBytes(set.Header);
  // Offsets 6, 7 and 40 of each record, which start at 146, 187, 228 and 269. For the first that
  // is 152, 153 and 186; the final one, 309, is the last byte of the header.
  const std::size_t reserved[] = {152, 153, 186, 193, 194, 227, 234, 235, 268, 275, 276, 309};
  for (std::size_t at : reserved) {
    SCOPED_TRACE(at);
    EXPECT_EQ(bytes[at], 0);
  }
  const ResourceHeader back = ReadHeaderBytes(bytes.data());
  EXPECT_EQ(Range(WriteHeaderBytes(back), 0, kHeaderSize), Range(bytes, 0, kHeaderSize));
  // Comparing images alone would miss a reader and writer that misplace a field in the same way,
  // so some values are checked directly. FB FF must come back as -5 and not 65531, and 80 as -128
  // and not 128, which needs the reader to keep the sign.
  EXPECT_EQ(back.CharRecord[2].DispY, -5);
  EXPECT_EQ(back.CharRecord[2].Move2AddX, -128);
  EXPECT_EQ(back.SetPalet.Entry[15], 0xBEEF);
  EXPECT_EQ(back.Time, 0x1234);

  // Reserved bytes that are not zero on input are not carried into the record.
  auto dirty = bytes;
  // Any value other than 0 would do: if it survived the read and the write after it, the image
  // would differ from the clean one.
  for (std::size_t at : reserved) dirty[at] = 0xAA;
  EXPECT_EQ(Range(WriteHeaderBytes(ReadHeaderBytes(dirty.data())), 0, kHeaderSize),
            Range(bytes, 0, kHeaderSize));
}

}  // namespace
}  // namespace zrk
