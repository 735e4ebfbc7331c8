#!/usr/bin/env bash
# Memcheck over the end-to-end and failure tests: the test binary and every zrkmake it
# starts run under valgrind, and any memory error or leak in any of them fails the run.
#   tests/valgrind.sh [BUILD_FOLDER]      (default build/memcheck, configured and built here)
# Memcheck follows the heap only where it can replace malloc, in shared libraries: the
# fully static zrkmake of the release build would give false reports from the C library's
# start-up and no leak check at all, so the folder must be built with ZRK_STATIC=OFF.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/memcheck}
if [ $# -eq 0 ]; then
  cmake --preset release -B "$build" -DZRK_STATIC=OFF -DZRK_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -- -j"${MEMCHECK_BUILD_JOBS:-8}" >/dev/null
elif grep -q '^ZRK_STATIC:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "tests/valgrind.sh: $build links zrkmake statically; configure it with -DZRK_STATIC=OFF" >&2
  exit 2
fi
if [ ! -x "$build/tests/zrk_tests" ]; then
  echo "tests/valgrind.sh: no test binary in $build" >&2
  exit 2
fi

# Every suite of the end-to-end tests (but those of the Windows build only), plus the
# injected failures.
e2e_sources=$(ls tests/e2e/*_test.cc | grep -v '_win32_test\.cc$')
suites="$(grep -ohE '^TEST(_F|_P)?\(\s*[A-Za-z0-9_]+' $e2e_sources | sed -E 's/^TEST(_F|_P)?\(\s*//' | sort -u)
FailureInjection"
# A suite named here that the test binary does not have would silently run nothing.
listed=$("$build/tests/zrk_tests" --gtest_list_tests | grep -E '^[A-Za-z0-9_]+\.$' | tr -d .)
for suite in $suites; do
  if ! grep -qx "$suite" <<<"$listed"; then
    echo "tests/valgrind.sh: no test suite named $suite in $build/tests/zrk_tests" >&2
    exit 1
  fi
done
filter=$(printf '%s.*:' $suites)
filter=${filter%:}

# A report of a zrkmake that a test started goes to that zrkmake's error stream, which the
# test compares, and --error-exitcode changes its exit status: either fails the test.
valgrind -q --tool=memcheck --trace-children=yes --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
  "$build/tests/zrk_tests" --gtest_filter="$filter"
echo "memcheck: no errors in the tests matching $filter"
