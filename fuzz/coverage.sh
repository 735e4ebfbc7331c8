#!/usr/bin/env bash
# Line and region coverage of the image and script code reached by the committed seed
# corpora (and the saved regressions): builds the fuzz targets with clang's source-based
# coverage, replays every corpus once and prints llvm-cov's report.
#   fuzz/coverage.sh [CORPUS_ROOT...]   (default fuzz/corpus; build/fuzz/corpus holds what
#                                        fuzz/run.sh found beyond the seeds)
set -euo pipefail
cd "$(dirname "$0")/.."
roots=("$@")
[ ${#roots[@]} -eq 0 ] && roots=(fuzz/corpus)
build=build/fuzz-coverage

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DZRK_WERROR=ON \
  -DZRK_BUILD_FUZZ=ON -DZRK_BUILD_TESTS=OFF -DZRK_BUILD_TOOLS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" -- -j"${FUZZ_BUILD_JOBS:-8}" >/dev/null

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
objects=()
for t in script_line script ig pck mag mag_palette pipeline; do
  dirs=()
  for root in "${roots[@]}"; do [ -d "$root/$t" ] && dirs+=("$root/$t"); done
  [ -d "fuzz/regressions/$t" ] && dirs+=("fuzz/regressions/$t")
  LLVM_PROFILE_FILE="$profiles/$t.profraw" "$build/fuzz/fuzz_$t" -runs=0 "${dirs[@]}" >/dev/null 2>&1
  objects+=(-object "$build/fuzz/fuzz_$t")
done
llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
llvm-cov-14 report "${objects[@]:1}" -instr-profile="$profiles/all.profdata" src/image src/script
