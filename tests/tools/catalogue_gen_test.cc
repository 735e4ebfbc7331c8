// The catalogue's generator on small sources: which texts it takes from C++, the page's
// scripts and its HTML, what its check refuses in a PO file, and the tables it writes.
#if defined(CATALOGUE_GEN_PATH)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

// Runs the generator named by CATALOGUE_GEN_PATH as a separate process on three tiny sources and a
// PO file in a temporary folder, then judges it by its exit status, its standard error and the
// files it writes. SetUp puts the sources down before a test body runs; Gen overwrites ja.po with
// the test's own text and builds the command line; Read fetches an output back as a string. The
// tests start from a set of translations that passes, and the checking test spoils one entry at a
// time.
const char kCxx[] =
    "// A comment with Tr(\"not a text\") in it.\n"
    "inline constexpr Text kFix{\"keep \" \"it\"};\n"
    "std::string F(int n) {\n"
    "  // Translators: {n} counts files.\n"
    "  return Tr(\"{n} files\\n\", n) + \"Tr(\\\"nor this\\\")\";\n"
    "}\n";
// The last line holds t('x') as the tail of split('x'): a scan that ignores the character before
// the t would take x for a text.
const char kJs[] =
    "// t('an example in a comment')\n"
    "status.textContent = t('compiled ({status})', { status });\n"
    "const at = split('x');\n";
// The texts expected from here differ from the markup: &amp; becomes &, the two blanks in the
// placeholder become one, and the nested strong element splits its paragraph into "Warnings" and
// ": merged".
const char kHtml[] =
    "<label data-i18n><input id=\"live\" type=\"checkbox\"> Live &amp; well</label>\n"
    "<input data-i18n-attr=\"placeholder\" placeholder=\"type  here\">\n"
    "<p data-i18n><strong data-i18n>Warnings</strong>: merged</p>\n";

// The PO file of a language with `entries` (msgid, msgstr, fuzzy).
std::string Po(const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
  // The entry with an empty msgid is the PO header; it declares the charset of the Japanese
  // strings.
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  for (const auto& [id, str, fuzzy] : entries) {
    // Strings go in unescaped, so a caller writes \\n to get the PO escape \n.
    po += std::string("\n") + (fuzzy ? "#, fuzzy\n" : "") + "msgid \"" + id + "\"\nmsgstr \"" + str + "\"\n";
  }
  return po;
}

// GoogleTest builds a new fixture object for each test, so one test's dir_ is not handed to the
// next.
class CatalogueGen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.cc", std::string(kCxx));
    dir_.Write("a.js", std::string(kJs));
    dir_.Write("index.html", std::string(kHtml));
  }
  test::RunResult Gen(const std::string& po, std::vector<std::string> more) {
    dir_.Write("ja.po", po);
    std::vector<std::string> args = {"--root", dir_.path().string(), "--cxx", (dir_.path() / "a.cc").string(),
                                     "--web", (dir_.path() / "a.js").string(), "--web",
                                     (dir_.path() / "index.html").string(), "--po",
                                     "ja=" + (dir_.path() / "ja.po").string()};
    args.insert(args.end(), more.begin(), more.end());
    return test::Run(CATALOGUE_GEN_PATH, args);
  }
  std::string Read(const std::string& name) {
    const std::vector<std::uint8_t> b = dir_.Read(name);
    return {b.begin(), b.end()};
  }
  test::TempDir dir_;
};

// The ids must match what the sources yield after processing: "keep it" is two adjacent C++
// literals joined. A change to a source above needs the same change here.
const std::vector<std::tuple<std::string, std::string, bool>> kComplete = {
    {"keep it", "そのまま", false},
    {"{n} files\\n", "ファイル {n} 個\\n", false},
    {"compiled ({status})", "済み ({status})", false},
    {"Live & well", "自動", false},
    {"type here", "ここに", false},
    {"Warnings", "警告", false},
    {": merged", ": まとめた", false},
};

TEST_F(CatalogueGen, TakesTheTextsOfEverySourceAndWritesTheTables) {
  const test::RunResult r = Gen(Po(kComplete), {"--check", "--pot-out", (dir_.path() / "t.pot").string(),
                                                "--cxx-out", (dir_.path() / "t.cc").string(), "--js-out",
                                                (dir_.path() / "t.js").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string pot = Read("t.pot");
  // Every text once, with its note and its place; nothing from comments or other literals.
  EXPECT_NE(pot.find("#. Translators: {n} counts files.\n#: a.cc\n#, python-brace-format\nmsgid \"{n} files\\n\""),
            std::string::npos)
      << pot;
  EXPECT_NE(pot.find("msgid \"Live & well\""), std::string::npos);
  EXPECT_NE(pot.find("msgid \"type here\""), std::string::npos);
  EXPECT_NE(pot.find("msgid \": merged\""), std::string::npos);
  // The x is searched with its quotes, because the bare letter also occurs in ordinary words such
  // as "text".
  for (const char* absent : {"not a text", "nor this", "an example in a comment", "\"x\""}) {
    EXPECT_EQ(pot.find(absent), std::string::npos) << absent;
  }
  // zrktool's table holds the C++ texts, the page's the page's.
  const std::string cc = Read("t.cc"), js = Read("t.js");
  // The C++ table spells bytes above ASCII as octal escapes: the first character of the
  // translation is E3 81 9D, hence \343\201\235. The script table below keeps the characters
  // themselves.
  EXPECT_NE(cc.find("{\"keep it\", \"\\343\\201\\235"), std::string::npos) << cc;
  EXPECT_EQ(cc.find("Warnings"), std::string::npos);
  EXPECT_NE(js.find("\"Warnings\": \"警告\""), std::string::npos) << js;
  EXPECT_EQ(js.find("keep it"), std::string::npos);
}

TEST_F(CatalogueGen, CheckRefusesWhatATranslatorCanGetWrong) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, std::string, bool>> change;  // replaces the entry of that id
    std::string said;
  };
  const Case cases[] = {
      {"a text without a translation", {{"Warnings", "", false}}, "no ja translation of \"Warnings\""},
      {"a fuzzy translation", {{"Warnings", "警告", true}}, "no ja translation of \"Warnings\""},
      {"a placeholder renamed", {{"compiled ({status})", "済み ({state})", false}}, "placeholders differ"},
      {"a placeholder lost", {{"{n} files\\n", "ファイル\\n", false}}, "placeholders differ"},
      {"a text the sources no longer have", {{"gone", "消えた", false}}, "a text no source has: \"gone\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto entries = kComplete;
    for (const auto& changed : c.change) {
      bool found = false;
      for (auto& e : entries) {
        // The comma makes both assignments depend on the condition.
        if (std::get<0>(e) == std::get<0>(changed)) e = changed, found = true;
      }
      // "gone" matches no entry and is added as an eighth one; the other cases replace an entry in
      // place.
      if (!found) entries.push_back(changed);
    }
    const test::RunResult r = Gen(Po(entries), {"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  // A PO file that cannot be read is trouble, not a pass.
  const test::RunResult broken = Gen("msgid \"a\"\nmsgstr \"unterminated\n", {"--check"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("malformed"), std::string::npos) << broken.err;
}

}  // namespace
}  // namespace zrk

#endif
