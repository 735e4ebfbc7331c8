// The browser edition's entry points: one call runs zrkmake or zrktool over files held in
// memory and hands back the exit status, the console bytes and the files the run wrote.
//
// The request and the response are flat little-endian byte strings, so that the JavaScript
// side needs no binding library:
//   request:  u32 program (0 zrkmake, 1 zrktool), bytes cwd, u32 argc, argc x bytes,
//             u32 has_epoch, bytes epoch, u32 now_low, u32 now_high, u32 files,
//             files x (bytes name, bytes data)
//   response: u32 0, i32 status, bytes console (both streams in the order written),
//             bytes out, bytes err, u32 files, files x (bytes name, bytes data);
//             or, when a file's name was refused and nothing ran:
//             u32 1, u32 the file's index, u32 the reason (WebFileSystem::PutResult)
// where `bytes` is a u32 length followed by that many bytes.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_io.h"
#include "base/console.h"
#include "base/header_layout.h"
#include "pipeline/driver.h"
#include "web_file_system.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/text/json_writer.h"
#include "zrktool/text/translation_table.h"

namespace zrk::web {

namespace {

// Both streams, each alone and together in the order they were written, as a terminal
// shows them.
class RecordingConsole final : public Console {
 public:
  void Out(std::string_view bytes) override {
    out.append(bytes);
    both.append(bytes);
  }
  void Err(std::string_view bytes) override {
    err.append(bytes);
    both.append(bytes);
  }
  std::string out;
  std::string err;
  std::string both;
};

// Reads the request; every read past its end yields empty values, which the caller's
// length check turns into a refusal.
class RequestReader {
 public:
  RequestReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t U32() {
    if (size_ - pos_ < 4) {
      ok_ = false;
      pos_ = size_;
      return 0;
    }
    const std::uint32_t value = GetU32Le(data_ + pos_);
    pos_ += 4;
    return value;
  }
  std::string Bytes() { return Take<std::string>(); }
  // File data, copied once into the vector that the file system keeps.
  std::vector<std::uint8_t> Data() { return Take<std::vector<std::uint8_t>>(); }
  bool ok() const { return ok_; }

 private:
  template <typename Value>
  Value Take() {
    const std::uint32_t n = U32();
    if (size_ - pos_ < n) {
      ok_ = false;
      pos_ = size_;
      return {};
    }
    Value value(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return value;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The response: one buffer of the size it needs, written from the front; each run of bytes
// goes in as one copy.
class Response {
 public:
  void Start(std::size_t size) {
    bytes_.reset(new std::uint8_t[size]);
    size_ = size;
    pos_ = 0;
  }
  void Release() {
    bytes_.reset();
    size_ = pos_ = 0;
  }
  // A write past the size given at the start is a fault of the sizes counted: it aborts.
  void U32(std::uint32_t v) {
    Room(4);
    PutU32Le(bytes_.get() + pos_, v);
    pos_ += 4;
  }
  template <typename Bytes>
  void Put(const Bytes& bytes) {
    U32(static_cast<std::uint32_t>(bytes.size()));
    Room(bytes.size());
    if (bytes.size() != 0) std::memcpy(bytes_.get() + pos_, bytes.data(), bytes.size());
    pos_ += bytes.size();
  }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return pos_; }

 private:
  void Room(std::size_t n) const {
    if (size_ - pos_ < n) std::abort();
  }

  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
};

Response response;

}  // namespace

}  // namespace zrk::web

// Runs one request; returns the response's address (valid until the next call) or 0 for a
// request that is cut short. zrk_response_size() gives its length.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrk_run(const std::uint8_t* request, std::size_t size) {
  using namespace zrk;
  using namespace zrk::web;
  // The previous response (copied out by now) gives its memory back before the files come in.
  response.Release();
  RequestReader in(request, size);
  const std::uint32_t program = in.U32();
  WebFileSystem fs(in.Bytes());
  std::vector<std::string> args;
  for (std::uint32_t n = in.U32(), i = 0; i < n && in.ok(); ++i) args.push_back(in.Bytes());
  std::optional<std::string> epoch;
  const bool has_epoch = in.U32() != 0;
  std::string epoch_value = in.Bytes();
  if (has_epoch) epoch = std::move(epoch_value);
  const std::uint32_t now_low = in.U32();
  const std::uint32_t now_high = in.U32();
  std::optional<std::pair<std::uint32_t, WebFileSystem::PutResult>> refused;
  for (std::uint32_t n = in.U32(), i = 0; i < n && in.ok(); ++i) {
    const std::string name = in.Bytes();
    const WebFileSystem::PutResult put = fs.Put(name, in.Data());
    if (put != WebFileSystem::PutResult::kOk && !refused) refused.emplace(i, put);
  }
  if (!in.ok() || program > 1) return nullptr;

  if (refused) {
    response.Start(3 * 4);
    response.U32(1);
    response.U32(refused->first);
    response.U32(static_cast<std::uint32_t>(refused->second));
    return response.data();
  }

  RecordingConsole console;
  int status = 0;
  if (program == 0) {
    zrk::DriverInput input;
    input.args = std::move(args);
    input.source_date_epoch = std::move(epoch);
    input.now = static_cast<std::time_t>((static_cast<std::uint64_t>(now_high) << 32) | now_low);
    status = zrk::RunZrkmake(input, fs, console);
  } else {
    // The seed variable reaches zrktool as the command line's environment does (check draws
    // random positions as the compile would).
    if (epoch) {
      ::setenv("SOURCE_DATE_EPOCH", epoch->c_str(), 1);
    } else {
      ::unsetenv("SOURCE_DATE_EPOCH");
    }
    status = zrk::tool::RunZrktool(args, fs, console);
  }

  const std::vector<std::string> written = fs.Written();
  // u32 0, the status, three lengths and the count of files; each file two lengths.
  std::size_t total = 6 * 4 + console.both.size() + console.out.size() + console.err.size();
  for (const std::string& name : written) total += 8 + name.size() + fs.Find(name)->size();
  response.Start(total);
  response.U32(0);
  response.U32(static_cast<std::uint32_t>(status));
  response.Put(console.both);
  response.Put(console.out);
  response.Put(console.err);
  response.U32(static_cast<std::uint32_t>(written.size()));
  for (const std::string& name : written) {
    response.Put(name);
    response.Put(*fs.Find(name));
  }
  return response.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE std::size_t zrk_response_size() { return zrk::web::response.size(); }

// Buffers for the request, owned by the JavaScript side; 0 when the memory cannot grow
// to hold one.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint8_t* zrk_alloc(std::size_t size) {
  return static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
}
extern "C" EMSCRIPTEN_KEEPALIVE void zrk_free(std::uint8_t* p) { std::free(p); }

namespace zrk::tool::msg {
extern TranslationEntry* const kTranslationRowsToFill[];
}  // namespace zrk::tool::msg

// Hands in the translations of the language `language` (its code, NUL-terminated): `texts`
// holds zrktool.LANG.bin, each row's translation in the table's order followed by a NUL.
// The module keeps the bytes (a buffer of zrk_alloc's) from then on. Returns 1, or 0 when
// the texts do not fit the table (a build's texts with another build's module), which then
// stays as it was.
extern "C" EMSCRIPTEN_KEEPALIVE int zrk_set_translations(const char* language, const char* texts, std::size_t size) {
  using namespace zrk::tool::msg;
  for (std::size_t i = 0; i < kTranslationTableCount; ++i) {
    const TranslationTable& table = kTranslationTables[i];
    if (table.language != language) continue;
    std::vector<std::string_view> rows;
    std::string_view rest(texts, size);
    while (!rest.empty()) {
      const std::size_t end = rest.find('\0');
      if (end == std::string_view::npos) return 0;
      rows.push_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    if (rows.size() != table.rows.count) return 0;
    for (std::size_t r = 0; r < rows.size(); ++r) kTranslationRowsToFill[i][r].translated = rows[r];
    return 1;
  }
  return 0;
}

namespace zrk::web {

namespace {

const char* KindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kUnsigned:
      return "unsigned";
    case FieldKind::kSigned:
      return "signed";
    case FieldKind::kText:
      break;
    case FieldKind::kHex:
      return "hex";
  }
  return "text";
}

template <typename Record>
void PutFields(tool::JsonWriter& json, std::span<const FieldOf<Record>> fields) {
  json.BeginArray();
  for (const FieldOf<Record>& f : fields) {
    json.BeginObject();
    json.Member("name", f.name);
    json.Member("offset", std::int64_t{f.offset});
    json.Member("size", std::int64_t{f.size});
    json.Member("count", std::int64_t{f.count});
    json.Member("kind", KindName(f.kind));
    json.Key("default");
    json.BeginArray();
    for (int i = 0; i < f.count; ++i) json.Int(f.Default(i));
    json.EndArray();
    json.Member("element_letters", f.element_letters);
    json.MemberBool("computed", f.computed);
    json.MemberBool("reserved", f.reserved());
    json.Member("meaning", f.meaning);
    json.EndObject();
  }
  json.EndArray();
}

// The header's description as one JSON document, made once.
const std::string& LayoutJson() {
  static const std::string text = [] {
    tool::JsonWriter json;
    json.BeginObject();
    json.Member("header_size", std::int64_t{kHeaderSize});
    json.Member("record_offset", std::int64_t{kCharRecordOffset});
    json.Member("record_size", std::int64_t{kCharRecordSize});
    json.Member("records", std::int64_t{kMaxChars});
    json.Key("fields");
    PutFields(json, HeaderFields());
    json.Key("record_fields");
    PutFields(json, RecordFields());
    json.Key("keys");
    json.BeginArray();
    for (const ScriptKey& k : ScriptKeys()) {
      json.BeginObject();
      json.Member("text", k.text);
      json.Member("family", k.family == KeyFamily::kGlobal ? "global" : "character");
      json.Member("low", std::int64_t{k.low});
      json.Member("high", std::int64_t{k.high});
      json.Member("field", k.field);
      json.Member("copy", k.copy);
      json.Member("meaning", k.meaning);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
  }();
  return text;
}

}  // namespace

}  // namespace zrk::web

// The description of the resource header (every field of the header and of a character
// record, and every script key) as JSON text; zrk_header_layout_size() gives its length.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zrk_header_layout() { return zrk::web::LayoutJson().data(); }
extern "C" EMSCRIPTEN_KEEPALIVE std::size_t zrk_header_layout_size() { return zrk::web::LayoutJson().size(); }
