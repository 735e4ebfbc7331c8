// Message texts and their conversion to code page 932 bytes. The texts are kept here as
// UTF-8 so that they read as they print; the table maps each non-ASCII character they use
// to its two CP932 bytes.
#include "base/messages.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/version.h"

namespace zrk::msg {

namespace {

struct Cp932Entry {
  char32_t code_point;
  std::uint16_t bytes;  // lead byte in the high half
};

// Sorted by code point.
constexpr std::array<Cp932Entry, 130> kCp932 = {{
    {0x3001, 0x8141},  // 、
    {0x3002, 0x8142},  // 。
    {0x3042, 0x82A0},  // あ
    {0x3044, 0x82A2},  // い
    {0x3046, 0x82A4},  // う
    {0x3048, 0x82A6},  // え
    {0x304B, 0x82A9},  // か
    {0x304C, 0x82AA},  // が
    {0x304D, 0x82AB},  // き
    {0x304E, 0x82AC},  // ぎ
    {0x3051, 0x82AF},  // け
    {0x3055, 0x82B3},  // さ
    {0x3057, 0x82B5},  // し
    {0x3058, 0x82B6},  // じ
    {0x3059, 0x82B7},  // す
    {0x305B, 0x82B9},  // せ
    {0x3063, 0x82C1},  // っ
    {0x3064, 0x82C2},  // つ
    {0x3066, 0x82C4},  // て
    {0x3067, 0x82C5},  // で
    {0x3068, 0x82C6},  // と
    {0x306A, 0x82C8},  // な
    {0x306B, 0x82C9},  // に
    {0x306E, 0x82CC},  // の
    {0x306F, 0x82CD},  // は
    {0x3073, 0x82D1},  // び
    {0x307E, 0x82DC},  // ま
    {0x3087, 0x82E5},  // ょ
    {0x308A, 0x82E8},  // り
    {0x308C, 0x82EA},  // れ
    {0x3092, 0x82F0},  // を
    {0x3093, 0x82F1},  // ん
    {0x30A1, 0x8340},  // ァ
    {0x30A4, 0x8343},  // イ
    {0x30AD, 0x834C},  // キ
    {0x30AF, 0x834E},  // ク
    {0x30B5, 0x8354},  // サ
    {0x30B9, 0x8358},  // ス
    {0x30BA, 0x8359},  // ズ
    {0x30BF, 0x835E},  // タ
    {0x30C0, 0x835F},  // ダ
    {0x30C3, 0x8362},  // ッ
    {0x30C7, 0x8366},  // デ
    {0x30C8, 0x8367},  // ト
    {0x30D1, 0x8370},  // パ
    {0x30D5, 0x8374},  // フ
    {0x30D7, 0x8376},  // プ
    {0x30D8, 0x8377},  // ヘ
    {0x30DD, 0x837C},  // ポ
    {0x30E1, 0x8381},  // メ
    {0x30E2, 0x8382},  // モ
    {0x30E3, 0x8383},  // ャ
    {0x30E9, 0x8389},  // ラ
    {0x30EA, 0x838A},  // リ
    {0x30EB, 0x838B},  // ル
    {0x30EC, 0x838C},  // レ
    {0x30F3, 0x8393},  // ン
    {0x30FC, 0x815B},  // ー
    {0x4E0A, 0x8FE3},  // 上
    {0x4E0B, 0x89BA},  // 下
    {0x4E0D, 0x9573},  // 不
    {0x4ED6, 0x91BC},  // 他
    {0x4ED8, 0x9574},  // 付
    {0x4FDD, 0x95DB},  // 保
    {0x5024, 0x926C},  // 値
    {0x50CF, 0x919C},  // 像
    {0x5165, 0x93FC},  // 入
    {0x5168, 0x9153},  // 全
    {0x51FA, 0x8F6F},  // 出
    {0x529B, 0x97CD},  // 力
    {0x53CA, 0x8B79},  // 及
    {0x540C, 0x93AF},  // 同
    {0x56F2, 0x88CD},  // 囲
    {0x5728, 0x8DDD},  // 在
    {0x578B, 0x8C5E},  // 型
    {0x57DF, 0x88E6},  // 域
    {0x5834, 0x8FEA},  // 場
    {0x5909, 0x95CF},  // 変
    {0x5927, 0x91E5},  // 大
    {0x5B58, 0x91B6},  // 存
    {0x5B9A, 0x92E8},  // 定
    {0x5C0F, 0x8FAC},  // 小
    {0x5E38, 0x8FED},  // 常
    {0x5F0F, 0x8EAE},  // 式
    {0x5F62, 0x8C60},  // 形
    {0x5FD8, 0x9659},  // 忘
    {0x6240, 0x8F8A},  // 所
    {0x6570, 0x9094},  // 数
    {0x6587, 0x95B6},  // 文
    {0x66F4, 0x8D58},  // 更
    {0x69CB, 0x8D5C},  // 構
    {0x6B63, 0x90B3},  // 正
    {0x6C17, 0x8B43},  // 気
    {0x72ED, 0x8BB7},  // 狭
    {0x73FE, 0x8CBB},  // 現
    {0x7533, 0x905C},  // 申
    {0x753B, 0x89E6},  // 画
    {0x7570, 0x88D9},  // 異
    {0x793A, 0x8EA6},  // 示
    {0x7A7A, 0x8BF3},  // 空
    {0x7BC4, 0x94CD},  // 範
    {0x7F6E, 0x9275},  // 置
    {0x826F, 0x97C7},  // 良
    {0x8272, 0x9046},  // 色
    {0x884C, 0x8D73},  // 行
    {0x8868, 0x955C},  // 表
    {0x898B, 0x8CA9},  // 見
    {0x8A2D, 0x90DD},  // 設
    {0x8A33, 0x96F3},  // 訳
    {0x8D8A, 0x897A},  // 越
    {0x8DB3, 0x91AB},  // 足
    {0x8EF8, 0x8EB2},  // 軸
    {0x9055, 0x88E1},  // 違
    {0x914D, 0x947A},  // 配
    {0x91CD, 0x8F64},  // 重
    {0x9577, 0x92B7},  // 長
    {0x9593, 0x8AD4},  // 間
    {0x9650, 0x8CC0},  // 限
    {0x975E, 0x94F1},  // 非
    {0x9818, 0x97CC},  // 領
    {0xFF12, 0x8251},  // ２
    {0xFF15, 0x8254},  // ５
    {0xFF16, 0x8255},  // ６
    {0xFF21, 0x8260},  // Ａ
    {0xFF27, 0x8266},  // Ｇ
    {0xFF29, 0x8268},  // Ｉ
    {0xFF2D, 0x826C},  // Ｍ
    {0xFF38, 0x8277},  // Ｘ
    {0xFF39, 0x8278},  // Ｙ
    {0xFF5E, 0x8160},  // ～
}};

}  // namespace

std::optional<std::string> ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    if (extra < 0 || utf8.size() - i <= static_cast<std::size_t>(extra)) return std::nullopt;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    auto it = std::lower_bound(kCp932.begin(), kCp932.end(), cp,
                               [](const Cp932Entry& e, char32_t v) { return e.code_point < v; });
    if (it == kCp932.end() || it->code_point != cp) return std::nullopt;
    out += static_cast<char>(it->bytes >> 8);
    out += static_cast<char>(it->bytes & 0xFF);
  }
  return out;
}

namespace {

std::string Sjis(std::string_view utf8) {
  std::optional<std::string> bytes = ToCp932(utf8);
  // Every literal below is covered by the table; a test encodes each message.
  return bytes ? *bytes : std::string(utf8);
}

std::string Num(long long v) { return std::to_string(v); }

std::string Bracketed(std::string_view head, std::string_view name) {
  std::string s(head);
  s += '[';
  s.append(name);
  s += "]\n";
  return s;
}

}  // namespace

std::string Banner() {
  return "ZRK ResourceFile Make Utility\tVersion " + std::string(kVersion) + "\tzrkmake project\n";
}
std::string Usage() { return "Usage : zrkmake [filename.zrc]\n"; }
std::string BadSourceDateEpoch() { return Sjis("Error : SOURCE_DATE_EPOCH が不正です\n"); }
std::string PatternAreaTooLarge() { return Sjis("パターン領域が大きすぎます\n"); }
std::string Compleate() { return "Compleate\n"; }

std::string ScriptCantOpen(std::string_view script) {
  return Bracketed("Can't open ", script) + "Usage : zrkmake [filename.zrc]";
}
std::string SyntaxError(std::string_view script, long long line) {
  return "Error " + std::string(script) + " " + Num(line) + Sjis(" : 構文が異常です\n");
}
std::string ValueError(std::string_view script, long long line) {
  return "Error " + std::string(script) + " " + Num(line) + Sjis(" : 数値が異常です\n");
}
std::string LineTooLong(std::string_view script, long long line) {
  return "Error " + std::string(script) + " " + Num(line) + Sjis(" : 行が長すぎます\n");
}
std::string PaletteCount() { return Sjis("パレットの数が違います\n"); }

std::string CantOpen(std::string_view name) { return Bracketed("Can't open ", name); }
std::string IgHeaderBad() { return Sjis("ＩＧ型ファイルのヘッダ不良\n全色保存して下さい\n"); }
std::string NotMag() { return Sjis("ＭＡＧ形式ファイルではありません\n"); }
std::string Mag256Colours() {
  return Sjis("申し訳ありません、現在 ２５６色データはサポートしていません.\n");
}
std::string ErrorFileName(std::string_view name) { return Bracketed("Error file name : ", name); }
std::string PerhapsFewFiles() { return "Perhaps few FILES\n"; }
std::string CantRead(std::string_view name) { return Bracketed("Can't read ", name); }
std::string OutOfMemory() { return Sjis("メモリー不足です。\n"); }
std::string ImageTooLarge(int width, int height) {
  return Sjis("画像のサイズ ") + Num(width) + " x " + Num(height) +
         Sjis(" が上限 255 x 255 を越えています\n");
}
std::string ImageEmpty(int width, int height) {
  return Sjis("画像のサイズ ") + Num(width) + " x " + Num(height) + Sjis(" が空です\n");
}
std::string ErrorCantRead(std::string_view name) { return Bracketed("Error : Can't read ", name); }

std::string BadExtension(int file_no, std::string_view name) {
  return Bracketed("Error : FileName" + Num(file_no) + " : ", name) +
         "Please use : [FileName].[i_g|pck|mag]\n";
}
std::string ErrorCantOpen(std::string_view name) { return Bracketed("Error : Can't open ", name); }
std::string FileNameFailed(int file_no, std::string_view name) {
  return Bracketed("Error : FileName" + Num(file_no) + " : ", name);
}
std::string Pattern1NotSet(int char_no) {
  return "Error : Char" + Num(char_no) + Sjis("Pattern1 が設定されていません\n");
}
std::string FileNameNotSet(int file_no) {
  return "Error : FileName" + Num(file_no) + Sjis(" が設定されてません\n");
}
std::string SizeXDiffers(int char_no) {
  return "Warning : Char" + Num(char_no) +
         Sjis("Pattern1 及び Pattern2 のＸ軸サイズが違います\nパターンを大きいサイズに変更します\n");
}
std::string SizeYDiffers(int char_no) {
  return "Warning : Char" + Num(char_no) +
         Sjis("Pattern1 及び Pattern2 のＹ軸サイズが違います\nパターンを大きいサイズに変更します\n");
}

std::string CharNoMissing() { return Sjis("Error : CharNo の設定を忘れています\n"); }
std::string TimeTooSmall() {
  return Sjis("Warning : Time の値が非常に小さい、気を付けましょう\n");
}
std::string BandTooNarrow(int char_no) {
  return "Error : Char" + Num(char_no) + Sjis(" DispMinY～DispMaxY間が狭すぎます\n");
}
std::string DispYOutOfRange(int char_no) {
  return "Error : Char" + Num(char_no) + Sjis("DispY が表示範囲を越えてます\n");
}
std::string CharsOverlap(int char_no) {
  return "Error : Char" + Num(char_no) + Sjis("が他のキャラクターと重なっています\n");
}
std::string NoFreePosition(int char_no) {
  return "Error : Char" + Num(char_no) + Sjis("の配置場所が見つかりません\n");
}

std::string CantWriteOpen(std::string_view output) {
  return Bracketed("Error : Can't write open ", output);
}
std::string CantWrite(std::string_view output) { return Bracketed("Error : Can't write ", output); }
std::string OutputIsScript(std::string_view output) {
  return Sjis("Error : 出力ファイル [") + std::string(output) + Sjis("] がスクリプトと同じです\n");
}
std::string OutputIsInput(std::string_view output, std::string_view input) {
  return Sjis("Error : 出力ファイル [") + std::string(output) + Sjis("] が入力ファイル [") + std::string(input) +
         Sjis("] と同じです\n");
}
std::string CantWriteStdout() { return CantWrite("stdout"); }

}  // namespace zrk::msg
