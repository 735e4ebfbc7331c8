// Test helpers that only Windows has.
#pragma once

#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk::test {

// Runs `program` as Run does, with arguments given in UTF-16: for names that CP932 cannot
// spell.
RunResult RunWide(const std::string& program, const std::vector<std::wstring>& args,
                  const RunOptions& options = {});

}  // namespace zrk::test
