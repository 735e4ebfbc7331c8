// zrktool's texts are English in the tests, whatever the language of the user who runs them:
// the programs the tests start inherit these variables (the tests of the language choice
// set their own).
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

struct EnglishTexts {
  EnglishTexts() {
#if defined(_WIN32)
    ::SetEnvironmentVariableW(L"LANGUAGE", nullptr);
    ::SetEnvironmentVariableW(L"LC_ALL", nullptr);
    ::SetEnvironmentVariableW(L"LC_MESSAGES", L"C");
#else
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "C", 1);
#endif
  }
};

const EnglishTexts english_texts;

}  // namespace
