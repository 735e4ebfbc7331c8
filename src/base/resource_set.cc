// Defaults of the resource set and the byte layout of the resource header.
#include "base/resource_set.h"

#include <cstring>

#include "base/byte_io.h"

namespace zrk {

const Palette kDefaultPalette = {{0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF, 0x000, 0x00C,
                                  0x0C0, 0x0CC, 0xC00, 0xC0C, 0xC0C, 0xCCC}};

void InitResourceSet(ResourceSet& set) {
  set = ResourceSet{};
  ResourceHeader& h = set.Header;
  std::memcpy(h.Signature.data(), "ZRK   Ver 0.8 ", 14);
  h.Message.fill(' ');
  h.MessageEnd = '$';
  h.Desiner.fill('$');
  h.DesinerEnd = '$';
  h.CharNo = 0;
  h.CharNoCopy = 0;
  h.Time = 180;
  h.TimeCopy = 180;
  h.PlaneTable.PlaneSegment = {0xA800, 0xB000, 0xB000};
  h.PlaneTable.PlaneOffset = {0x0000, 0x0000, 0x8000};
  h.SetPalet = kDefaultPalette;
  h.RetPalet = kDefaultPalette;
  for (CharRecord& c : h.CharRecord) {
    c = CharRecord{};
    c.DispMinY = 48;
    c.DispMaxY = 400;
    c.DispX = -100;
    c.DispY = -100;
    c.Pt1Time = 30;
    c.Pt2Time = 30;
    c.PatternTimer = 30;
    c.Per255 = 40;
    c.AnimeMode = 1;
    c.Move1MaskX = 3;
    c.Move1MaskY = 3;
    c.Move2MaskX = 3;
    c.Move2MaskY = 3;
    c.Move1AddX = -2;
    c.Move1AddY = -2;
    c.Move2AddX = -8;
    c.Move2AddY = -1;
    c.Move1TimeMask = 63;
    c.Move1TimeAdd = 1;
    c.Move2TimeMask = 63;
    c.Move2TimeAdd = 1;
  }
  set.XChangePlane = -1;
  for (PatternFile& f : set.PatternFile) f = PatternFile{};
  for (PatternPair& p : set.PatternPair) p = PatternPair{};
  set.ExtraBlocks.clear();
  for (auto& bytes : set.PatternBytes) bytes.reset();
  set.HeldFiles.clear();
}

namespace {

std::uint8_t U8(std::int8_t v) { return static_cast<std::uint8_t>(v); }
std::uint16_t U16(std::int16_t v) { return static_cast<std::uint16_t>(v); }

void WriteCharRecord(const CharRecord& c, std::uint8_t* p) {
  std::memset(p, 0, kCharRecordSize);
  PutU16Le(p + 0, c.Pattern1Offset);
  PutU16Le(p + 2, c.Pattern2Offset);
  PutU16Le(p + 4, c.CurrentPatternOffset);
  p[8] = c.SizeX;
  p[9] = c.SizeY;
  PutU16Le(p + 10, U16(c.DispMinY));
  PutU16Le(p + 12, U16(c.DispMaxY));
  PutU16Le(p + 14, U16(c.DispX));
  PutU16Le(p + 16, U16(c.DispY));
  p[18] = c.Pt1Time;
  p[19] = c.Pt2Time;
  p[20] = c.PatternTimer;
  p[21] = c.CurrentPattern;
  p[22] = c.Per255;
  p[23] = c.AnimeMode;
  p[24] = c.Move1MaskX;
  p[25] = c.Move1MaskY;
  p[26] = c.Move2MaskX;
  p[27] = c.Move2MaskY;
  p[28] = U8(c.Move1AddX);
  p[29] = U8(c.Move1AddY);
  p[30] = U8(c.Move2AddX);
  p[31] = U8(c.Move2AddY);
  p[32] = U8(c.VelocityX);
  p[33] = U8(c.VelocityY);
  p[34] = c.Speed;
  p[35] = c.Move1TimeMask;
  p[36] = c.Move1TimeAdd;
  p[37] = c.Move2TimeMask;
  p[38] = c.Move2TimeAdd;
  p[39] = c.MoveTimer;
}

CharRecord ReadCharRecord(const std::uint8_t* p) {
  CharRecord c;
  c.Pattern1Offset = GetU16Le(p + 0);
  c.Pattern2Offset = GetU16Le(p + 2);
  c.CurrentPatternOffset = GetU16Le(p + 4);
  c.SizeX = p[8];
  c.SizeY = p[9];
  c.DispMinY = static_cast<std::int16_t>(GetU16Le(p + 10));
  c.DispMaxY = static_cast<std::int16_t>(GetU16Le(p + 12));
  c.DispX = static_cast<std::int16_t>(GetU16Le(p + 14));
  c.DispY = static_cast<std::int16_t>(GetU16Le(p + 16));
  c.Pt1Time = p[18];
  c.Pt2Time = p[19];
  c.PatternTimer = p[20];
  c.CurrentPattern = p[21];
  c.Per255 = p[22];
  c.AnimeMode = p[23];
  c.Move1MaskX = p[24];
  c.Move1MaskY = p[25];
  c.Move2MaskX = p[26];
  c.Move2MaskY = p[27];
  c.Move1AddX = static_cast<std::int8_t>(p[28]);
  c.Move1AddY = static_cast<std::int8_t>(p[29]);
  c.Move2AddX = static_cast<std::int8_t>(p[30]);
  c.Move2AddY = static_cast<std::int8_t>(p[31]);
  c.VelocityX = static_cast<std::int8_t>(p[32]);
  c.VelocityY = static_cast<std::int8_t>(p[33]);
  c.Speed = p[34];
  c.Move1TimeMask = p[35];
  c.Move1TimeAdd = p[36];
  c.Move2TimeMask = p[37];
  c.Move2TimeAdd = p[38];
  c.MoveTimer = p[39];
  return c;
}

}  // namespace

std::array<std::uint8_t, kHeaderSize> WriteHeaderBytes(const ResourceHeader& h) {
  std::array<std::uint8_t, kHeaderSize> b{};
  std::uint8_t* p = b.data();
  std::memcpy(p + 0, h.Signature.data(), 14);
  std::memcpy(p + 14, h.Message.data(), 32);
  p[46] = h.MessageEnd;
  std::memcpy(p + 47, h.Desiner.data(), 16);
  p[63] = h.DesinerEnd;
  p[64] = h.CharNo;
  p[65] = h.CharNoCopy;
  PutU16Le(p + 66, h.Time);
  PutU16Le(p + 68, h.TimeCopy);
  for (int i = 0; i < 3; ++i) {
    PutU16Le(p + 70 + 2 * i, h.PlaneTable.PlaneSegment[i]);
    PutU16Le(p + 76 + 2 * i, h.PlaneTable.PlaneOffset[i]);
  }
  for (int i = 0; i < 16; ++i) {
    PutU16Le(p + 82 + 2 * i, h.SetPalet.Entry[i]);
    PutU16Le(p + 114 + 2 * i, h.RetPalet.Entry[i]);
  }
  for (int k = 0; k < kMaxChars; ++k) WriteCharRecord(h.CharRecord[k], p + kCharRecordOffset + kCharRecordSize * k);
  return b;
}

ResourceHeader ReadHeaderBytes(const std::uint8_t* p) {
  ResourceHeader h;
  std::memcpy(h.Signature.data(), p + 0, 14);
  std::memcpy(h.Message.data(), p + 14, 32);
  h.MessageEnd = p[46];
  std::memcpy(h.Desiner.data(), p + 47, 16);
  h.DesinerEnd = p[63];
  h.CharNo = p[64];
  h.CharNoCopy = p[65];
  h.Time = GetU16Le(p + 66);
  h.TimeCopy = GetU16Le(p + 68);
  for (int i = 0; i < 3; ++i) {
    h.PlaneTable.PlaneSegment[i] = GetU16Le(p + 70 + 2 * i);
    h.PlaneTable.PlaneOffset[i] = GetU16Le(p + 76 + 2 * i);
  }
  for (int i = 0; i < 16; ++i) {
    h.SetPalet.Entry[i] = GetU16Le(p + 82 + 2 * i);
    h.RetPalet.Entry[i] = GetU16Le(p + 114 + 2 * i);
  }
  for (int k = 0; k < kMaxChars; ++k) h.CharRecord[k] = ReadCharRecord(p + kCharRecordOffset + kCharRecordSize * k);
  return h;
}

std::string_view FileNameText(const PatternFile& file) {
  std::size_t n = 0;
  while (n < file.FileName.size() && file.FileName[n] != '\0') ++n;
  return std::string_view(file.FileName.data(), n);
}

}  // namespace zrk
