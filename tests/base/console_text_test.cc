// Console text for a UTF-8 reader: the compiler's CP932 text read through the system's
// complete CP932 table, UTF-8 names left as they are, and control characters written out.
#include "base/console_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/cp932_decoder.h"
#include "base/messages.h"
#include "support/test_support.h"

namespace zrk {
namespace {

// A new decoder is made for each call, so nothing that one case leaves in it can reach the next.
std::string Shown(const std::string& text) {
  Cp932Decoder decoder;
  return ConsoleTextAsUtf8(text, decoder);
}

TEST(ConsoleTextAsUtf8, ReadsEveryCp932CharacterAndLeavesUtf8Names) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  // The expected results fix how the two encodings are told apart: by stretches of non-ASCII
  // bytes, not by the whole text or a single character. C3 BD alone would be well-formed UTF-8,
  // but C3 BD C4 is not, so all three bytes are read as half-width katakana. In the mixed message,
  // E9 AD 9A stays as UTF-8 while 8D 5C 95 B6, after ASCII, is read as CP932. Bytes that fit
  // neither encoding become U+FFFD (EF BF BD).
  const Case cases[] = {
      {"ASCII", "Compleate\n", "Compleate\n"},
      {"a message character", "\x83\x70", "\xE3\x83\x91"},                     // パ
      {"the wave dash of the band message", "\x81\x60", "\xEF\xBD\x9E"},       // ～
      {"full-width letters", "\x82\x68\x82\x66", "\xEF\xBC\xA9\xEF\xBC\xA7"},  // ＩＧ
      {"a name of kanji and kana", "Can't open [\x8B\x9B\x82\xB3\x82\xA9\x82\xC8\x89\xE6\x91\x9C.pck]\n",
       "Can't open [\xE9\xAD\x9A\xE3\x81\x95\xE3\x81\x8B\xE3\x81\xAA\xE7\x94\xBB\xE5\x83\x8F.pck]\n"},  // 魚さかな画像
      {"half-width katakana that start like UTF-8", "[\xC3\xBD\xC4.pck]",
       "[\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84.pck]"},  // ﾃｽﾄ
      {"a character whose second byte is 0x5C", "\x95\x5C\x8E\xA6", "\xE8\xA1\xA8\xE7\xA4\xBA"},  // 表示
      {"a lead byte of F0 to FC", "[\xFA\x5C\xFA\xFC]", "[\xE7\xBA\x8A\xE6\xB5\xAF]"},
      {"a UTF-8 name", "[\xE9\xAD\x9A.pck]", "[\xE9\xAD\x9A.pck]"},  // [魚.pck]
      {"a two-byte UTF-8 name", "[\xC3\xA9.mag]", "[\xC3\xA9.mag]"},
      {"a UTF-8 name in a Japanese message",
       "Error \xE9\xAD\x9A.zrc 1 : \x8D\x5C\x95\xB6\n",
       "Error \xE9\xAD\x9A.zrc 1 : \xE6\xA7\x8B\xE6\x96\x87\n"},  // 構文
      {"a lone lead byte at the end", "A\x83", "A\xEF\xBF\xBD"},
      {"a byte that starts nothing", "[\x80]", "[\xEF\xBF\xBD]"},
      {"a cut UTF-8 sequence is CP932", "\xE9\xAD", "\xE9\xAC\xB2"},
      {"an overlong UTF-8 form is CP932", "\xC0\xAF", "\xEF\xBE\x80\xEF\xBD\xAF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test::Hex(test::Bytes(Shown(c.in))), test::Hex(test::Bytes(c.want)));
  }
}

TEST(ConsoleTextAsUtf8, WritesOutControlCharactersButKeepsLinesAndTabs) {
  struct Case {
    const char* name;
    // A std::string rather than a char pointer, because one input holds a NUL, which would end a C
    // string.
    std::string in;
    std::string want;
  };
  // The length 4 keeps the NUL case whole: bracket, NUL, DEL, bracket. The C1 literal is split
  // because a hex escape takes every hex digit after it, so the 2 would join 9B. C2 9B decodes to
  // U+009B, hence the four-digit form.
  const Case cases[] = {
      {"a name that would clear the screen", "Can't open [\x1B[2J.pck]\n", "Can't open [\\x1B[2J.pck]\n"},
      {"a carriage return", "[a\rb]\n", "[a\\x0Db]\n"},
      {"a NUL and DEL", std::string("[\0\x7F]", 4), "[\\x00\\x7F]"},
      {"the banner's tabs", "ZRK\tVersion\t\n", "ZRK\tVersion\t\n"},
      {"a C1 control in a UTF-8 name", "[\xC2\x9B" "2J]", "[\\u009B2J]"},
      {"a control after a lead byte", "[\x83\x1B]", "[\xEF\xBF\xBD\\x1B]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(c.in), c.want);
  }
}

TEST(EscapeControls, WritesOutLineFeedsAndTabsUnlessAskedToKeepThem) {
  EXPECT_EQ(EscapeControls("a\tb\nc\x1B", false), "a\\x09b\\x0Ac\\x1B");
  EXPECT_EQ(EscapeControls("a\tb\nc\x1B", true), "a\tb\nc\\x1B");
  // U+0085 is a C1 control and is written out; U+00A0, the first code point past that range, stays
  // as it is.
  EXPECT_EQ(EscapeControls("\xC2\x85\xC2\xA0\xE9\xAD\x9A", false), "\\u0085\xC2\xA0\xE9\xAD\x9A");
}

TEST(ConsoleTextAsUtf8, UndoesToCp932ForEveryMessage) {
  // The texts as they read in the source, and the bytes the compiler prints for them.
  const char* const texts[] = {
      "パターン領域が大きすぎます\n",
      "パレットの数が違います\n",
      "ＩＧ型ファイルのヘッダ不良\n全色保存して下さい\n",
      "ＭＡＧ形式ファイルではありません\n",
      "申し訳ありません、現在 ２５６色データはサポートしていません.\n",
      "メモリー不足です。\n",
      "Error : CharNo の設定を忘れています\n",
      "Warning : Time の値が非常に小さい、気を付けましょう\n",
      " DispMinY～DispMaxY間が狭すぎます\n",
      "が他のキャラクターと重なっています\n",
      "の配置場所が見つかりません\n",
      "Pattern1 及び Pattern2 のＸ軸サイズが違います\nパターンを大きいサイズに変更します\n",
      "Error : 出力ファイル [a.zrk] が入力ファイル [b.mag] と同じです\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::optional<std::string> bytes = msg::ToCp932(text);
    // Stops the whole test, not just this text, since an empty optional must not be dereferenced
    // below.
    ASSERT_TRUE(bytes);
    // Without this, a conversion that returned its input unchanged would pass the next check, as
    // UTF-8 is left alone. Each text therefore needs a non-ASCII character.
    EXPECT_NE(*bytes, text);
    EXPECT_EQ(Shown(*bytes), text);
  }
}

}  // namespace
}  // namespace zrk
