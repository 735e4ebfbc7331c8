// Test helpers on Windows: temporary folders and child processes (CreateProcessW with its
// standard streams redirected to files). Names and arguments are CP932 bytes, as the
// programs under test take them.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <fstream>
#include <stdexcept>

#include "support/test_support.h"
#include "support/test_support_win32.h"

namespace zrk::test {

// Windows has no per-process limit of file sizes.
const bool kCanLimitFileSize = false;

namespace {

// Two calls do the conversion: the first, without a buffer, gives the number of UTF-16 units, and
// the second fills a string of that size. The length is passed explicitly, so no terminating NUL
// is counted.
std::wstring Wide(const std::string& bytes) {
  // MultiByteToWideChar takes a length of 0 as an error, so the empty string is answered here.
  if (bytes.empty()) return std::wstring();
  const int length = static_cast<int>(bytes.size());
  int n = ::MultiByteToWideChar(932, 0, bytes.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(932, 0, bytes.data(), length, out.data(), n);
  return out;
}

// One argument quoted so that CommandLineToArgvW and the C runtime give it back unchanged.
std::wstring Quoted(const std::wstring& arg) {
  // An empty argument has to be quoted, or it would vanish between the blanks of the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless their run ends at a quote, where two stand for one and an odd
    // one escapes the quote. A run of 1 before a quote is thus written as 3 backslashes; before a
    // letter it stays 1.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // A run at the end meets the closing quote, which must not be escaped, so the run is doubled.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

// The search starts at index 1 because Windows keeps entries such as =C:=C:\dir, whose name itself
// begins with an equals sign.
std::wstring NameOf(const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); }

// Windows ignores case in variable names, so unsetting PATH must also drop an entry spelled Path.
bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// The TRUE in the attributes makes the handle inheritable, without which the child could not use
// it. The caller closes it.
HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE h = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a file for a child's stream");
  return h;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::filesystem::path NamePath(const std::string& name) { return Wide(name); }

// The reverse of NamePath, but with a loss: characters that CP932 lacks come out as substitutes.
std::string PathName(const std::filesystem::path& path) {
  const std::wstring wide = path.wstring();
  if (wide.empty()) return std::string();
  const int n =
      ::WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(932, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path candidate =
        base / ("zrktest-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(::GetTickCount64() & 0xFFFF));
    std::error_code ec;
    // The result is false when the folder exists already, so the object takes, and later deletes,
    // just a folder that this call made. On a clash the next counter value is tried.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and folders cannot be removed: make everything writable again first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Adding the write permission clears the read-only attribute on Windows.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

RunResult Run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::wstring> wide;
  for (const std::string& a : args) wide.push_back(Wide(a));
  return RunWide(program, wide, options);
}

RunResult RunWide(const std::string& program, const std::vector<std::wstring>& args, const RunOptions& options) {
  if (options.file_size_limit >= 0 || options.umask >= 0 || options.kill_signal != 0)
    throw std::runtime_error("file size limits, umasks and signals need a POSIX system");
  // Its destructor deletes both capture files on return, so their contents must be in the result
  // by then.
  TempDir capture;
  const std::filesystem::path out_path = capture.path() / "out";
  const std::filesystem::path err_path = capture.path() / "err";

  std::wstring command = Quoted(Wide(program));
  for (const std::wstring& a : args) command += L" " + Quoted(a);

  // The environment: this process's, less the names removed or replaced, plus the extras.
  std::vector<std::wstring> extras;
  for (const std::string& e : options.env) extras.push_back(Wide(e));
  // The block is a row of NUL-terminated NAME=value strings closed by one more NUL: A=1, NUL, B=2,
  // NUL, NUL.
  std::wstring block;
  if (LPWCH env = ::GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += std::wcslen(p) + 1) {
      const std::wstring entry(p);
      const std::wstring name = NameOf(entry);
      bool drop = false;
      for (const std::string& unset : options.unset_env) drop = drop || SameName(name, Wide(unset));
      for (const std::wstring& extra : extras) drop = drop || SameName(name, NameOf(extra));
      if (!drop) block += entry + L'\0';
    }
    ::FreeEnvironmentStringsW(env);
  }
  for (const std::wstring& extra : extras) block += extra + L'\0';
  block += L'\0';

  HANDLE out = INVALID_HANDLE_VALUE;
  if (options.stdout_closed_pipe) {
    // A pipe whose reading end is closed before the child starts.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = nullptr;
    // Both ends are created inheritable. The reading end must be closed before CreateProcessW, or
    // the child would hold a copy of it and its writes would not fail.
    if (!::CreatePipe(&reader, &out, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    ::CloseHandle(reader);
  } else {
    // This process opens the file, so a relative stdout_path is looked up from its own current
    // folder, not from options.cwd.
    out = Inheritable(options.stdout_path.empty() ? out_path.wstring() : Wide(options.stdout_path),
                      GENERIC_WRITE, CREATE_ALWAYS);
  }
  HANDLE err = Inheritable(err_path.wstring(), GENERIC_WRITE, CREATE_ALWAYS);
  // Reading from NUL gives end of file at once, so a child that reads its standard input does not
  // wait.
  HANDLE in = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring cwd = options.cwd.empty() ? std::wstring() : options.cwd.wstring();
  // CreateProcessW may write into the command line, hence the non-const buffer. Without
  // CREATE_UNICODE_ENVIRONMENT the block would be read as ANSI text, and without TRUE the stream
  // handles would not be inherited.
  const BOOL started =
      ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       block.data(), cwd.empty() ? nullptr : cwd.c_str(), &startup, &process);
  ::CloseHandle(out);
  ::CloseHandle(err);
  ::CloseHandle(in);
  RunResult result;
  // A program that cannot be started gives 127, as a POSIX shell reports a command it cannot find,
  // and both outputs stay empty.
  if (!started) {
    result.status = 127;
    return result;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Exit codes above 255 are the system's codes of a crash, not an exit status.
  result.status = code <= 255 ? static_cast<int>(code) : -1;
  // Output sent to the caller's own file or to the closed pipe is not copied here, so result.out
  // stays empty.
  if (options.stdout_path.empty() && !options.stdout_closed_pipe) result.out = ReadAll(out_path);
  result.err = ReadAll(err_path);
  return result;
}

bool UnprivilegedRunner(const std::string&, const std::filesystem::path&, std::vector<std::string>& prefix,
                        std::string& why) {
  prefix.clear();
  why = "a run as another user needs that user's password on Windows";
  return false;
}

}  // namespace zrk::test
