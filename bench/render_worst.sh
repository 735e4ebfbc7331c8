#!/usr/bin/env bash
# Whole-process time and peak memory of zrktool's worst pictures: builds the release preset,
# writes the inputs into a temporary folder (make_max_render) and runs each case RUNS times
# (default 5), printing the fastest and the slowest run's time, the least CPU time (user and
# system: on a busy machine closer to the cost than the time) and the peak resident memory. The sheet of four
# 255 x 255 characters and the screen, both at scale 8, must stay under 0.3 s.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cmake --preset release >/dev/null
cmake --build --preset release --target zrktool make_max_render >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/bench/make_max_render "$work"
tool=$PWD/build/release/tools/zrktool
cd "$work"
measure() {
  local name=$1 best_s=999 worst_s=0 worst_kb=0 s kb user sys cpu best_cpu=999
  shift
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -o time.txt -f "%e %M %U %S" "$tool" "$@" >/dev/null
    read -r s kb user sys <time.txt
    cpu=$(echo "$user $sys" | awk '{printf "%.2f", $1 + $2}')
    best_cpu=$(echo "$cpu ${best_cpu:-999}" | awk '{print ($1 < $2) ? $1 : $2}')
    best_s=$(echo "$s $best_s" | awk '{print ($1 < $2) ? $1 : $2}')
    worst_s=$(echo "$s $worst_s" | awk '{print ($1 > $2) ? $1 : $2}')
    ((kb > worst_kb)) && worst_kb=$kb
  done
  printf '%-36s %5s .. %5s s (CPU at best %s s)  %7s KB peak\n' "$name" "$best_s" "$worst_s" "$best_cpu" "$worst_kb"
}
measure "render --scale 8 (4 x 255 x 255)" render four.zrk --scale 8 -o sheet.png
measure "render --screen --scale 8" render four.zrk --screen --scale 8 -o screen.png
measure "convert of a 16 MiB tEXt PNG" convert text.png text.pck
