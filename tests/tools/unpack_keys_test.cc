// zrktool unpack against the key table: every numeric character key that a script sets is
// written back by unpack's script writer, with the value the script gave, and the script it
// writes compiles to the same file.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/file_names.h"
#include "base/header_layout.h"
#include "image/pck_image.h"
#include "pipeline/driver.h"
#include "platform/memory_file_system.h"
#include "support/fixtures.h"
#include "zrktool/commands/unpack_command.h"

namespace zrk::tool {
namespace {

// A value other than the field's default that the key stores as it stands.
std::int32_t ChangedValue(const ScriptKey& key, const RecordField& field) {
  const std::int32_t next = field.Default(0) + 1;
  return next >= key.low && next <= key.high ? next : key.low + 1;
}

TEST(UnpackKeys, EveryCharacterKeyIsWrittenBack) {
  for (const ScriptKey& key : ScriptKeys()) {
    const bool numeric =
        key.rule == KeyRule::kNumber || key.rule == KeyRule::kNonZeroByte || key.rule == KeyRule::kCapped;
    if (key.family != KeyFamily::kCharacter || !numeric) continue;
    const RecordField* field = FindRecordField(key.field);
    ASSERT_NE(field, nullptr) << key.text;
    // Character 2 lies beyond CharNo, where no phase changes what the script stores.
    const std::string name(key.text.substr(0, key.text.find('=')));
    const std::string line = "Char2" + name + " = " + std::to_string(ChangedValue(key, *field));
    SCOPED_TRACE(line);
    MemoryFileSystem fs;
    fs.files["a.pck"] = EncodePck(test::RandomImage(16, 8, 1));
    const std::string script = "FileName1=a.pck\nCharNo=1\nChar1Pattern1=FileName1\nChar1DispX=10\nChar1DispY=60\n" + line + "\n";
    fs.files["s.zrc"] = {script.begin(), script.end()};
    DriverInput input;
    input.args = {"s.zrc"};
    input.source_date_epoch = "77";
    BufferConsole console;
    ASSERT_EQ(RunZrkmake(input, fs, console), 0) << console.out;

    const UnpackResult r = Unpack(InspectResource(fs.files[OutputName("s.zrc")]), "s.zrk", {});
    const std::string written(r.script.bytes.begin(), r.script.bytes.end());
    EXPECT_NE(written.find(line + "\r\n"), std::string::npos) << written;
    EXPECT_TRUE(r.exact) << r.rebuild_refused << DiffText("stored", "rebuilt", r.differences);
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
