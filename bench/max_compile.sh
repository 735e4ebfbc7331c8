#!/usr/bin/env bash
# Whole-process timing of a maximal compile: builds the release preset, writes the inputs
# into a temporary folder and runs zrkmake on them RUNS times (default 200).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
cmake --preset release >/dev/null
cmake --build --preset release --target zrkmake make_max_compile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/bench/make_max_compile "$work"
cd "$work"
SOURCE_DATE_EPOCH=0 "$OLDPWD/build/release/zrkmake" max.zrc >/dev/null
echo "resource file: $(stat -c %s max.zrk) bytes (310 + 32760)"
start=$(date +%s%N)
for ((i = 0; i < runs; i++)); do SOURCE_DATE_EPOCH=$i "$OLDPWD/build/release/zrkmake" max.zrc >/dev/null; done
end=$(date +%s%N)
echo "$runs compiles: $(( (end - start) / runs / 1000 )) microseconds per compile (whole process)"
