// The tables of the header's fields and of the script's keys, and the checks, made while
// compiling, that the fields tile the header and the record and that every key names a
// field that exists.
#include "base/header_layout.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "base/byte_io.h"

namespace zrk {

namespace {

// A member's bytes as the file holds them, little-endian: a number of one or two bytes, or
// an array of them.
template <typename T>
void PutMember(const T& v, std::uint8_t* p) {
  // The code below knows two cases, one byte and two, so a wider member would otherwise lose its
  // upper bytes without a sign. A signed value goes out in two's complement: -100 in a two-byte
  // member is 0xFF9C and is written as 9C FF.
  static_assert(sizeof(T) <= 2);
  if constexpr (sizeof(T) == 1) {
    p[0] = static_cast<std::uint8_t>(v);
  } else {
    PutU16Le(p, static_cast<std::uint16_t>(v));
  }
}
// Overload resolution prefers this form for a std::array because it is the more specialized one.
// It hands each element to the form above, which must therefore be declared first.
template <typename T, std::size_t N>
void PutMember(const std::array<T, N>& a, std::uint8_t* p) {
  // The elements are packed with no padding: element 2 of a two-byte array starts at p + 4.
  for (std::size_t i = 0; i < N; ++i) PutMember(a[i], p + sizeof(T) * i);
}
// The reverse of PutMember. ZRK_BYTES builds both from the same member, so the width check in
// PutMember covers this direction too.
template <typename T>
void TakeMember(T& v, const std::uint8_t* p) {
  if constexpr (sizeof(T) == 1) {
    // The cast to the member's own type restores the sign: the byte 0xFE becomes -2 in a signed
    // member and 254 in an unsigned one.
    v = static_cast<T>(p[0]);
  } else {
    v = static_cast<T>(GetU16Le(p));
  }
}
template <typename T, std::size_t N>
void TakeMember(std::array<T, N>& a, const std::uint8_t* p) {
  // The same stride as in PutMember, so that an array written by one is read back unchanged by the
  // other.
  for (std::size_t i = 0; i < N; ++i) TakeMember(a[i], p + sizeof(T) * i);
}

// Accessors of a member (one element) or of an array member (element i).
#define ZRK_BYTES(Rec, member)                                           \
  [](const Rec& r, std::uint8_t* p) { PutMember(r.member, p); },          \
      [](Rec& r, const std::uint8_t* p) { TakeMember(r.member, p); }
// Expands to four initializers in the order of the last members of FieldOf: get, set, put, take.
// The lambdas capture nothing, so they convert to plain function pointers and can be called while
// compiling. The element index is ignored because there is one element. Returning the member as a
// 32-bit number extends its sign.
#define ZRK_ONE(Rec, member)                                                 \
  [](const Rec& r, int) -> std::int32_t { return r.member; },                \
      [](Rec& r, int, std::int32_t v) { r.member = static_cast<decltype(r.member)>(v); }, ZRK_BYTES(Rec, member)
// As ZRK_ONE, but the index picks the element. `member` may be a path such as
// PlaneTable.PlaneSegment, since it is only pasted after `r.`. Subscripting gives a reference
// type, and the cast must name the plain element type, hence remove_reference_t.
#define ZRK_EACH(Rec, member)                                                              \
  [](const Rec& r, int i) -> std::int32_t { return r.member[static_cast<std::size_t>(i)]; }, \
      [](Rec& r, int i, std::int32_t v) {                                                  \
        r.member[static_cast<std::size_t>(i)] =                                            \
            static_cast<std::remove_reference_t<decltype(r.member[0])>>(v);                \
      },                                                                                   \
      ZRK_BYTES(Rec, member)

// In the order of the letters "BRG" of the plane fields. R and G share the segment 0xB000 and
// differ only in their offsets, so the two tables must be changed together. They stand at
// namespace scope because the field rows keep spans that point at them.
constexpr std::uint16_t kDefaultSegments[] = {0xA800, 0xB000, 0xB000};
// Element by element the partner of kDefaultSegments: B is A800:0000, R is B000:0000 and G is
// B000:8000.
constexpr std::uint16_t kDefaultOffsets[] = {0x0000, 0x0000, 0x8000};

using K = FieldKind;
using H = ResourceHeader;
using C = CharRecord;

// The rows must stay in file order, each starting where the one before ends: SetPalet takes 16
// elements of 2 bytes from 82, so RetPalet starts at 114 and ends before 146. A pair such as Time
// and TimeCopy is two separate fields here; what keeps them equal is that their defaults agree and
// that the script key names both.
constexpr HeaderField kHeaderFields[] = {
    {"Signature", 0, 1, 14, K::kText, 0, "ZRK   Ver 0.8 ", {}, false, "",
     "the 14 bytes `5A 52 4B 20 20 20 56 65 72 20 30 2E 38 20`, never changed", ZRK_EACH(H, Signature)},
    {"Message", 14, 1, 32, K::kText, ' ', "", {}, false, "", "the script's `Message=` text", ZRK_EACH(H, Message)},
    {"MessageEnd", 46, 1, 1, K::kHex, '$', "", {}, false, "", "`$`, the end mark of `Message`",
     ZRK_ONE(H, MessageEnd)},
    {"Desiner", 47, 1, 16, K::kText, '$', "", {}, false, "", "the script's `Desiner=` text (designer)",
     ZRK_EACH(H, Desiner)},
    {"DesinerEnd", 63, 1, 1, K::kHex, '$', "", {}, false, "", "`$`, the end mark of `Desiner`",
     ZRK_ONE(H, DesinerEnd)},
    {"CharNo", 64, 1, 1, K::kUnsigned, 0, "", {}, false, "", "number of characters in use, 1..4 in every written file",
     ZRK_ONE(H, CharNo)},
    {"CharNoCopy", 65, 1, 1, K::kUnsigned, 0, "", {}, false, "", "the same value as `CharNo`", ZRK_ONE(H, CharNoCopy)},
    {"Time", 66, 2, 1, K::kUnsigned, 180, "", {}, true, "", "global time, 60..65535 in every written file",
     ZRK_ONE(H, Time)},
    {"TimeCopy", 68, 2, 1, K::kUnsigned, 180, "", {}, true, "", "the same value as `Time`", ZRK_ONE(H, TimeCopy)},
    {"PlaneSegment", 70, 2, 3, K::kHex, 0, "", kDefaultSegments, true, "BRG", "segment of plane %",
     ZRK_EACH(H, PlaneTable.PlaneSegment)},
    {"PlaneOffset", 76, 2, 3, K::kHex, 0, "", kDefaultOffsets, true, "BRG", "offset of plane %",
     ZRK_EACH(H, PlaneTable.PlaneOffset)},
    {"SetPalet", 82, 2, 16, K::kHex, 0, "", kDefaultPalette.Entry, true, "", "the first palette, entry i at 82 + 2 × i",
     ZRK_EACH(H, SetPalet.Entry)},
    {"RetPalet", 114, 2, 16, K::kHex, 0, "", kDefaultPalette.Entry, false, "",
     "the second palette, entry i at 114 + 2 × i", ZRK_EACH(H, RetPalet.Entry)},
};

// A record field: name, offset, size, kind, default, computed, meaning.
#define ZRK_FIELD(name, offset, size, kind, value, computed, meaning) \
  {#name, offset, size, 1, K::kind, value, "", {}, computed, "", meaning, ZRK_ONE(C, name)}
// Reserved bytes need a row, or the tiling check would find a gap. Their four null accessors are
// what reserved() tests for, so a loop over the fields must ask reserved() before it calls get,
// set, put or take.
#define ZRK_RESERVED(offset, size) \
  {"reserved", offset, size, 1, K::kHex, 0, "", {}, false, "", "always 0", nullptr, nullptr, nullptr, nullptr}

// Each row has one element, which lets MakeFreshHeader set element 0 alone. The default -100 of
// DispX and DispY lies outside the range of a character in use, so it cannot be mistaken for a
// real start position.
constexpr RecordField kRecordFields[] = {
    ZRK_FIELD(Pattern1Offset, 0, 2, kUnsigned, 0, true,
              "block of the first pattern, counted from the start of the pattern area (file offset 310)"),
    ZRK_FIELD(Pattern2Offset, 2, 2, kUnsigned, 0, true, "block of the second pattern, likewise"),
    ZRK_FIELD(CurrentPatternOffset, 4, 2, kUnsigned, 0, true, "the block shown first; equals `Pattern1Offset`"),
    ZRK_RESERVED(6, 2),
    ZRK_FIELD(SizeX, 8, 1, kUnsigned, 0, true, "width in pixels, 1..255 for a character in use"),
    ZRK_FIELD(SizeY, 9, 1, kUnsigned, 0, true, "height in lines, 1..255 for a character in use"),
    ZRK_FIELD(DispMinY, 10, 2, kSigned, 48, false, "top line of the vertical display band, 0..400"),
    ZRK_FIELD(DispMaxY, 12, 2, kSigned, 400, false, "bottom line of the band, 0..400"),
    ZRK_FIELD(DispX, 14, 2, kSigned, -100, true, "start column, 0..640 for a character in use"),
    ZRK_FIELD(DispY, 16, 2, kSigned, -100, true, "start line, inside the band for a character in use"),
    ZRK_FIELD(Pt1Time, 18, 1, kUnsigned, 30, false, "time value of the first pattern"),
    ZRK_FIELD(Pt2Time, 19, 1, kUnsigned, 30, false, "time value of the second pattern"),
    ZRK_FIELD(PatternTimer, 20, 1, kUnsigned, 30, false, "the same value as `Pt1Time`"),
    ZRK_FIELD(CurrentPattern, 21, 1, kUnsigned, 0, false, "0, the first pattern"),
    ZRK_FIELD(Per255, 22, 1, kUnsigned, 40, false, "a rate out of 255"),
    ZRK_FIELD(AnimeMode, 23, 1, kUnsigned, 1, false, "animation mode"),
    ZRK_FIELD(Move1MaskX, 24, 1, kUnsigned, 3, false, "first motion set: mask of the random part of the x step"),
    ZRK_FIELD(Move1MaskY, 25, 1, kUnsigned, 3, false, "first motion set: mask of the random part of the y step"),
    ZRK_FIELD(Move2MaskX, 26, 1, kUnsigned, 3, false, "second motion set, x mask"),
    ZRK_FIELD(Move2MaskY, 27, 1, kUnsigned, 3, false, "second motion set, y mask"),
    ZRK_FIELD(Move1AddX, 28, 1, kSigned, -2, false, "first motion set: addend of the x step"),
    ZRK_FIELD(Move1AddY, 29, 1, kSigned, -2, false, "first motion set: addend of the y step"),
    ZRK_FIELD(Move2AddX, 30, 1, kSigned, -8, false, "second motion set, x addend"),
    ZRK_FIELD(Move2AddY, 31, 1, kSigned, -1, false, "second motion set, y addend"),
    ZRK_FIELD(VelocityX, 32, 1, kSigned, 0, true, "first x step: (`Move1MaskX` AND random) + `Move1AddX`"),
    ZRK_FIELD(VelocityY, 33, 1, kSigned, 0, true, "first y step, likewise"),
    ZRK_FIELD(Speed, 34, 1, kUnsigned, 0, true, "abs(`VelocityX`) + abs(`VelocityY`)"),
    ZRK_FIELD(Move1TimeMask, 35, 1, kUnsigned, 63, false,
              "first motion set: mask of the random part of the motion time"),
    ZRK_FIELD(Move1TimeAdd, 36, 1, kUnsigned, 1, false, "first motion set: addend of the motion time, 1 or more"),
    ZRK_FIELD(Move2TimeMask, 37, 1, kUnsigned, 63, false, "second motion set, time mask"),
    ZRK_FIELD(Move2TimeAdd, 38, 1, kUnsigned, 1, false, "second motion set, time addend, 1 or more"),
    ZRK_FIELD(MoveTimer, 39, 1, kUnsigned, 0, true,
              "first motion time: (`Move1TimeMask` AND random) + `Move1TimeAdd`"),
    ZRK_RESERVED(40, 1),
};

#undef ZRK_FIELD
#undef ZRK_RESERVED
#undef ZRK_ONE
#undef ZRK_EACH
#undef ZRK_BYTES

// The fields follow each other from 0 to `end` with no gap and no overlap.
template <typename Record, std::size_t N>
constexpr bool Tiles(const FieldOf<Record> (&fields)[N], std::size_t end) {
  // The offset at which the next field has to begin.
  std::size_t next = 0;
  for (const FieldOf<Record>& f : fields) {
    // Comparing with the running offset catches a gap, an overlap and a row out of order in one
    // test. The size limit matches what PutMember, TakeMember and ValueAt can handle.
    if (f.offset != next || f.size < 1 || f.size > 2 || f.count < 1) return false;
    // Default() indexes `each` without looking at its length, so a table of defaults must cover
    // exactly the elements of its field.
    if (!f.each.empty() && f.each.size() != f.count) return false;
    // For Time at 66 this adds 2 × 1, and TimeCopy must then stand at 68.
    next += f.bytes();
  }
  // Without this, a table whose last rows were missing would still pass.
  return next == end;
}
// RetPalet, the last field, ends at 114 + 32 = 146, where the character records begin.
static_assert(Tiles(kHeaderFields, kCharRecordOffset), "the header fields must tile bytes 0..145");
// The last row is the reserved byte at 40, so the sum is 41.
static_assert(Tiles(kRecordFields, kCharRecordSize), "the record fields must tile its 41 bytes");
// 146 + 4 × 41 = 310. A change to the record size, the number of records or the header size has to
// keep this sum.
static_assert(kCharRecordOffset + kMaxChars * kCharRecordSize == kHeaderSize);

// The member behind each field is as wide as the field and read with its sign: storing a
// value with every bit set reads back as the field's all-ones value and no more.
template <typename Record, std::size_t N>
constexpr bool MembersFit(const FieldOf<Record> (&fields)[N]) {
  for (const FieldOf<Record>& f : fields) {
    // Reserved rows have no accessors to call.
    if (f.reserved()) continue;
    for (int i = 0; i < f.count; ++i) {
      // A zeroed record for each element, so that whatever is not 0 afterwards was put there by
      // this one call of set.
      Record r{};
      // The low 16 bits are all ones, which fills a one-byte or a two-byte element once the setter
      // has cut the value down.
      f.set(r, i, 0x7FFFFFFF);
      // Text and hexadecimal fields count as unsigned here. If a two-byte unsigned member stood
      // behind a one-byte field, get would return 0xFFFF instead of 0xFF; a signed member behind
      // an unsigned field would return -1. Both end the compilation.
      const std::int32_t want =
          f.kind == FieldKind::kSigned ? -1 : (f.size == 1 ? 0xFF : 0xFFFF);
      if (f.get(r, i) != want) return false;
      // Only element i changed.
      for (int j = 0; j < f.count; ++j) {
        // Guards against a setter that ignores its index or reaches into a neighbouring element of
        // the same field.
        if (j != i && f.get(r, j) != 0) return false;
      }
    }
  }
  return true;
}
static_assert(MembersFit(kHeaderFields), "a header field's size or sign differs from its member");
static_assert(MembersFit(kRecordFields), "a record field's size or sign differs from its member");

// The header at its defaults, made while compiling.
constexpr ResourceHeader MakeFreshHeader() {
  // Starts from zeros because a constant evaluation may not read members that were never set.
  ResourceHeader h{};
  for (const HeaderField& f : kHeaderFields) {
    if (f.reserved()) continue;
    // Default(i) chooses the source for each element: for PlaneOffset, element 2 comes from the
    // table and is 0x8000, while the 14 elements of Signature come from its text.
    for (int i = 0; i < f.count; ++i) f.set(h, i, f.Default(i));
  }
  // Each record gets the defaults, whatever CharNo says; CharNo itself starts at 0.
  for (CharRecord& c : h.CharRecord) {
    for (const RecordField& f : kRecordFields) {
      // Record fields have a single element, so index 0 covers them.
      if (!f.reserved()) f.set(c, 0, f.Default(0));
    }
  }
  return h;
}
// A constant built from the tables, so the defaults cannot drift from the rows. FreshHeader()
// hands out this one object; a caller who wants to change a header works on a copy.
constexpr ResourceHeader kFreshHeader = MakeFreshHeader();

// An exact, case-sensitive search that returns the first match or -1. It is constexpr so that the
// tables below can be linked by name while compiling.
template <typename Record, std::size_t N>
constexpr int IndexOf(const FieldOf<Record> (&fields)[N], std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Found by name, so that moving rows in kRecordFields cannot make these point at the wrong fields.
constexpr int kBlockOffsetIndex[] = {IndexOf(kRecordFields, "Pattern1Offset"), IndexOf(kRecordFields, "Pattern2Offset"),
                                     IndexOf(kRecordFields, "CurrentPatternOffset")};
// Stops on a renamed field with a clear message, before the indices are used to take addresses.
static_assert(kBlockOffsetIndex[0] >= 0 && kBlockOffsetIndex[1] >= 0 && kBlockOffsetIndex[2] >= 0,
              "a block offset field is missing");
// The order (first pattern, second pattern, block shown first) is promised to callers of
// BlockOffsetFields(). The pointers lead into kRecordFields itself, so they can be compared with
// those from FindRecordField.
constexpr std::array<const RecordField*, std::size(kBlockOffsetIndex)> kBlockOffsetFields = {
    &kRecordFields[kBlockOffsetIndex[0]], &kRecordFields[kBlockOffsetIndex[1]], &kRecordFields[kBlockOffsetIndex[2]]};

using R = KeyRule;
using F = KeyFamily;
// The whole range of a signed 16-bit number. A kNumber key is tested after its value was cut to 16
// bits, so a row with both limits refuses no number; a row with just kAnyHigh, as DispY with 0,
// sets a lower limit only.
constexpr std::int32_t kAnyLow = -32768;
constexpr std::int32_t kAnyHigh = 32767;

// The rows with the places of their fields filled in.
constexpr ScriptKey kKeyRows[] = {
    {KeyId::kCharNo, "CharNo=", F::kGlobal, R::kNumber, 1, kMaxChars, "CharNo", "CharNoCopy",
     "The number of characters, which every script must give.",
     "キャラクターの数です。どのスクリプトにも必要です。"},
    {KeyId::kMessage, "Message=", F::kGlobal, R::kText, 0, 0, "Message", "", "A text; a longer value is cut.",
     "テキストです。長すぎる値は切り詰められます。"},
    {KeyId::kDesiner, "Desiner=", F::kGlobal, R::kText, 0, 0, "Desiner", "",
     "The designer's name; a longer value is cut.",
     "作者（デザイナー）の名前です。長すぎる値は切り詰められます。"},
    {KeyId::kTime, "Time=", F::kGlobal, R::kWideNumber, 1, 65535, "Time", "TimeCopy",
     "The global time; a value below 60 is raised to 60 with a warning.",
     "全体の時間値です。60 未満の値は警告とともに 60 に引き上げられます。"},
    {KeyId::kSetPalet, "SetPalet=", F::kGlobal, R::kPaletteOrMag, 0, 0, "SetPalet", "",
     "The first palette, sixteen 0xGRB values, or the name of a MAG file whose palette is taken.",
     "1 番目のパレットです。0xGRB の値 16 個か、パレットを取り込む MAG ファイルの名前を書きます。"},
    {KeyId::kRetPalet, "RetPalet=", F::kGlobal, R::kPalette, 0, 0, "RetPalet", "", "The second palette.",
     "2 番目のパレットです。"},
    {KeyId::kXChangePlane, "XChangePlane=", F::kGlobal, R::kPlane, 0, 0, "", "",
     "That plane is moved to the fourth graphics plane.",
     "指定したプレーンをグラフィックの第 4 プレーンに移します。"},
    {KeyId::kFileName, "FileName", F::kGlobal, R::kFileName, 1, kMaxPatternFiles, "", "",
     "The name of a pattern file, ending in .i_g, .pck or .mag in any case; the first 31 bytes are kept.",
     "パターンファイルの名前です。末尾は .i_g、.pck、.mag のどれか（大文字小文字は問いません）で、"
     "先頭の 31 バイトまでが使われます。"},
    {KeyId::kPattern1, "Pattern1=FileName", F::kCharacter, R::kPatternFile, 1, kMaxPatternFiles, "", "",
     "The character's first pattern, which every character up to CharNo needs.",
     "キャラクターの 1 番目のパターンです。CharNo までのどのキャラクターにも必要です。"},
    {KeyId::kPattern2, "Pattern2=FileName", F::kCharacter, R::kPatternFile, 1, kMaxPatternFiles, "", "",
     "The second pattern; the first one when not given.",
     "2 番目のパターンです。省略すると 1 番目と同じになります。"},
    {KeyId::kDispX, "DispX=", F::kCharacter, R::kNumber, 0, 640, "DispX", "",
     "The start column; a character without it is placed at random, and no two characters may overlap "
     "(a character's rectangle counts 7 columns wider on the right).",
     "開始位置の x 座標です。省略したキャラクターはランダムな位置に置かれます。"
     "キャラクター同士は重なってはいけません（キャラクターの矩形は右に 7 ドット広く数えます）。"},
    {KeyId::kDispY, "DispY=", F::kCharacter, R::kNumber, 0, kAnyHigh, "DispY", "",
     "The start line, inside the band.",
     "開始位置の y 座標で、表示帯の中に置きます。"},
    {KeyId::kSizeX, "SizeX=", F::kCharacter, R::kNonZeroByte, 0, 0, "SizeX", "",
     "The width; the probe replaces it with the larger of the two patterns' widths.",
     "幅です。2 つのパターンの幅の大きいほうで置き換えられます。"},
    {KeyId::kSizeY, "SizeY=", F::kCharacter, R::kNonZeroByte, 0, 0, "SizeY", "", "The height, likewise.",
     "高さです。幅と同じく置き換えられます。"},
    {KeyId::kDispMinY, "DispMinY=", F::kCharacter, R::kNumber, 0, 400, "DispMinY", "",
     "The top line of the display band.",
     "表示帯のいちばん上のラインです。"},
    {KeyId::kDispMaxY, "DispMaxY=", F::kCharacter, R::kNumber, 0, 400, "DispMaxY", "",
     "The bottom line of the band, which must be at least the height plus 16 lines below the top.",
     "表示帯のいちばん下のラインです。上端から少なくとも高さ + 16 ライン下になければなりません。"},
    {KeyId::kPt1Time, "Pt1Time=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Pt1Time", "PatternTimer",
     "The time value of the first pattern.",
     "1 番目のパターンの時間値です。"},
    {KeyId::kPt2Time, "Pt2Time=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Pt2Time", "",
     "The time value of the second pattern.",
     "2 番目のパターンの時間値です。"},
    {KeyId::kPer255, "Per255=", F::kCharacter, R::kCapped, 0, 255, "Per255", "", "A rate out of 255.",
     "255 を満点とする割合です。"},
    {KeyId::kAnimeMode, "AnimeMode=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "AnimeMode", "",
     "The animation mode.",
     "アニメーションモードです。"},
    {KeyId::kMove1MaskX, "Move1MaskX=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move1MaskX", "",
     "First motion set: the mask of the random part of the x step.",
     "移動セット 1: x 方向の移動量のうち、ランダムな部分のマスクです。"},
    {KeyId::kMove1MaskY, "Move1MaskY=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move1MaskY", "",
     "First motion set: the mask of the random part of the y step.",
     "移動セット 1: y 方向の移動量のうち、ランダムな部分のマスクです。"},
    {KeyId::kMove1AddX, "Move1AddX=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move1AddX", "",
     "First motion set: the addend of the x step.",
     "移動セット 1: x 方向の移動量の加算値です。"},
    {KeyId::kMove1AddY, "Move1AddY=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move1AddY", "",
     "First motion set: the addend of the y step.",
     "移動セット 1: y 方向の移動量の加算値です。"},
    {KeyId::kMove1TimeMask, "Move1TimeMask=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move1TimeMask", "",
     "First motion set: the mask of the random part of the motion time.",
     "移動セット 1: 移動時間のうち、ランダムな部分のマスクです。"},
    {KeyId::kMove1TimeAdd, "Move1TimeAdd=", F::kCharacter, R::kNumber, 1, kAnyHigh, "Move1TimeAdd", "",
     "First motion set: the addend of the motion time.",
     "移動セット 1: 移動時間の加算値です。"},
    {KeyId::kMove2MaskX, "Move2MaskX=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move2MaskX", "",
     "Second motion set, x mask.",
     "移動セット 2: x 方向のマスクです。"},
    {KeyId::kMove2MaskY, "Move2MaskY=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move2MaskY", "",
     "Second motion set, y mask.",
     "移動セット 2: y 方向のマスクです。"},
    {KeyId::kMove2AddX, "Move2AddX=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move2AddX", "",
     "Second motion set, x addend.",
     "移動セット 2: x 方向の加算値です。"},
    {KeyId::kMove2AddY, "Move2AddY=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move2AddY", "",
     "Second motion set, y addend.",
     "移動セット 2: y 方向の加算値です。"},
    {KeyId::kMove2TimeMask, "Move2TimeMask=", F::kCharacter, R::kNumber, kAnyLow, kAnyHigh, "Move2TimeMask", "",
     "Second motion set, time mask.",
     "移動セット 2: 移動時間のマスクです。"},
    {KeyId::kMove2TimeAdd, "Move2TimeAdd=", F::kCharacter, R::kNumber, 1, kAnyHigh, "Move2TimeAdd", "",
     "Second motion set, time addend.",
     "移動セット 2: 移動時間の加算値です。"},
};

// The family decides which table is searched, so an index means nothing without its family: 7 is
// Time among the header fields and a different field in the record.
constexpr int FieldIndex(KeyFamily family, std::string_view name) {
  return family == F::kGlobal ? IndexOf(kHeaderFields, name) : IndexOf(kRecordFields, name);
}

// The rows name their fields as text and leave both indices at -1; this fills them in while
// compiling, so no search by name is needed when a script is read.
constexpr std::array<ScriptKey, std::size(kKeyRows)> Resolved() {
  std::array<ScriptKey, std::size(kKeyRows)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i] = kKeyRows[i];
    // Both field tables have far fewer than 128 rows, so the index fits in 8 signed bits. "Time="
    // gets field_index 7, and copy_index 8 for TimeCopy.
    keys[i].field_index = static_cast<std::int8_t>(FieldIndex(keys[i].family, keys[i].field));
    keys[i].copy_index = static_cast<std::int8_t>(FieldIndex(keys[i].family, keys[i].copy));
  }
  return keys;
}
// The functions below read this finished table; kKeyRows serves only to build it.
constexpr std::array<ScriptKey, std::size(kKeyRows)> kKeys = Resolved();

// A name is empty exactly when no field was found for it.
constexpr bool NamesField(std::string_view name, int index) { return name.empty() ? index == -1 : index >= 0; }

// Written out because the library's tolower cannot run while compiling and depends on the locale.
constexpr bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  // Keeps the loop from reading past the end of `s`.
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Folds A to Z only; digits, '=' and the bytes of other characters are compared as they are.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(s[i]) != lower(prefix[i])) return false;
  }
  return true;
}

// The number of global keys, which come first.
constexpr std::size_t GlobalKeyCount() {
  // Counts up to the first character key, which gives 8 for the present rows. A global key placed
  // further down would not be counted; KeysAreSound rejects such an order.
  std::size_t n = 0;
  while (n < std::size(kKeys) && kKeys[n].family == F::kGlobal) ++n;
  return n;
}

// Gathers the rules that the lookups below depend on, so that a bad row ends the compilation
// instead of misreading a script.
constexpr bool KeysAreSound() {
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    const ScriptKey& k = kKeys[i];
    // KeyOf finds a key by its place; the global keys come first.
    if (static_cast<std::size_t>(k.id) != i) return false;
    // From the first character key on, no global key may follow; otherwise GlobalKeys() would miss
    // it and CharacterKeys() would contain it.
    if ((k.family == F::kGlobal) != (i < GlobalKeyCount())) return false;
    // A misspelled name is found in no table and keeps the index -1, which fails here rather than
    // leaving a key that silently stores nothing.
    if (!NamesField(k.field, k.field_index) || !NamesField(k.copy, k.copy_index)) return false;
    // No key begins another of its family, so the order of the comparisons decides nothing;
    // and only "CharNo=" of the global keys begins like a character line.
    for (const ScriptKey& other : kKeys) {
      // Each pair is tried in both directions, so two equal texts fail as well. A key "Move1Add",
      // for example, would begin "Move1AddX=" and take its lines. Keys of different families are
      // compared at different positions and cannot clash.
      if (&other != &k && other.family == k.family && StartsWithIgnoringCase(other.text, k.text)) return false;
    }
    if (k.family == F::kGlobal && k.id != KeyId::kCharNo && StartsWithIgnoringCase(k.text, "Char")) return false;
  }
  return true;
}
static_assert(KeysAreSound(), "the key table names a missing field, or one key begins another");
// KeysAreSound shows that the rows run 0, 1, 2 and so on; this shows that they reach the last id.
// A new id added after kMove2TimeAdd has to be named here instead.
static_assert(std::size(kKeys) == static_cast<std::size_t>(KeyId::kMove2TimeAdd) + 1, "a key id has no row");

}  // namespace

// The spans, pointers and references returned from here on lead to constants that last as long as
// the program, so callers may keep them.
std::span<const HeaderField> HeaderFields() { return kHeaderFields; }
const ResourceHeader& FreshHeader() { return kFreshHeader; }
std::span<const RecordField> RecordFields() { return kRecordFields; }
std::span<const RecordField* const> BlockOffsetFields() { return kBlockOffsetFields; }

const HeaderField* FindHeaderField(std::string_view name) {
  const int i = IndexOf(kHeaderFields, name);
  // The pointer leads into the table, so its distance from the start of HeaderFields() is the
  // field's index.
  return i < 0 ? nullptr : &kHeaderFields[i];
}

const RecordField* FindRecordField(std::string_view name) {
  const int i = IndexOf(kRecordFields, name);
  // The name "reserved" stands in more than one row and finds the first, at offset 6. Its
  // accessors are null, so check reserved() before using a field found by an outside name.
  return i < 0 ? nullptr : &kRecordFields[i];
}

std::span<const ScriptKey> ScriptKeys() { return kKeys; }
// Cuts the table where the family changes: the first 8 rows here, the other 24 in CharacterKeys().
std::span<const ScriptKey> GlobalKeys() { return ScriptKeys().first(GlobalKeyCount()); }
std::span<const ScriptKey> CharacterKeys() { return ScriptKeys().subspan(GlobalKeyCount()); }

// Plain indexing without a range check. It relies on the compile-time checks that row i has id i
// and that the last id has its row, so `id` must be one of the named values.
const ScriptKey& KeyOf(KeyId id) { return kKeys[static_cast<std::size_t>(id)]; }

std::int32_t ScriptValueFor(const ScriptKey& key, std::int32_t stored) {
  // -1 for a key that stores into no field.
  const int i = key.field_index;
  // The test of `i` comes first because -1 must not index a table. The family then picks the table
  // the index belongs to.
  const bool byte_field = i >= 0 && (key.family == F::kGlobal ? kHeaderFields[i].size : kRecordFields[i].size) == 1;
  switch (key.rule) {
    case R::kNumber:
    case R::kWideNumber:
    case R::kPatternFile:
    case R::kFileName:
      // The usual case: Pt1Time stored as 30 is written as 30.
      if (stored >= key.low && stored <= key.high) return stored;
      // A byte keeps only the low 8 bits: 256 more stores the same byte.
      if (byte_field && stored + 256 >= key.low && stored + 256 <= key.high) return stored + 256;
      // No accepted number stores this value, so the nearest limit is given: DispX at its default
      // -100 becomes 0. By contrast, 0 in Move1TimeAdd was already answered above with 256, which
      // is at least 1 and whose low byte is 0.
      return std::clamp(stored, key.low, key.high);
    case R::kCapped:
      // No attempt with 256 more here: a capped key stores a number above `high` as `high`, so 256
      // for Per255 would store 255 and not 0.
      return std::clamp(stored, key.low, key.high);
    // These rules do not use the limits, and their rows hold 0 for both; clamping would turn each
    // value into 0. The switch names every rule and has no default, so a compiler that checks enum
    // switches can point out a new one.
    case R::kNonZeroByte:
    case R::kText:
    case R::kPalette:
    case R::kPaletteOrMag:
    case R::kPlane:
      break;
  }
  return stored;
}

// Searches the keys of both families, so a header field and a record field can be asked for alike.
// A field that no key sets, such as MessageEnd, gives nullptr.
const ScriptKey* KeyForField(std::string_view field) {
  for (const ScriptKey& k : kKeys) {
    // Matching the copy as well means "PatternTimer" finds "Pt1Time=" and "CharNoCopy" finds
    // "CharNo=".
    if (k.field == field || k.copy == field) return &k;
  }
  return nullptr;
}

}  // namespace zrk
