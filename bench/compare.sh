#!/usr/bin/env bash
# A maximal compile measured against its physical limit: every figure is a ratio against
# `cat` of the same input files (the script and its eight images) in the same run.
#   bench/compare.sh [PAIRS]      (default 41 paired runs for the wall time)
# Targets: median wall time <= 1.3x, system calls (strace -c -f) <= 1.2x, instructions
# (callgrind) <= 3x, peak RSS <= 1.2x; and the MAG decoder on a 255 x 255 image at most
# 0.3 M instructions beyond the same compile with an 8 x 8 PCK. Prints every figure and
# exits 1 when a target is missed. Needs strace, valgrind and GNU time (Debian packages
# strace, valgrind, time).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-41}
for tool in strace valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install strace valgrind time)" >&2; exit 2; }
done
cmake --preset release >/dev/null
cmake --build --preset release --target zrkmake make_max_compile paired_runs >/dev/null
zrkmake=$PWD/build/release/zrkmake
paired=$PWD/build/release/bench/paired_runs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/release/bench/make_max_compile "$work"
# A real 255 x 255 MAG image when the shared images lie beside the clone.
real=$PWD/../shared/real-mag/moyo_w255.mag
if [ -f "$real" ]; then cp "$real" "$work/m255.mag"; mag_source="moyo_w255.mag"; else mag_source="the encoder's 255 x 255 picture"; fi
cd "$work"
inputs=(max.zrc p1.mag p2.pck p3.i_g p4.mag p5.pck p6.i_g p7.mag p8.pck)
export SOURCE_DATE_EPOCH=0
"$zrkmake" max.zrc >/dev/null

failed=0
report() {  # name, zrkmake figure, cat figure, limit, unit
  local ratio
  ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", a / b }')
  local verdict=ok
  if awk -v r="$ratio" -v l="$4" 'BEGIN { exit !(r > l) }'; then verdict=MISSED; failed=1; fi
  printf '%-22s zrkmake %10s  cat %10s  %5sx (target <= %sx) %s\n' "$1" "$2$5" "$3$5" "$ratio" "$4" "$verdict"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Wall time: each zrkmake run next to a cat run, the order alternating, each timed from its
# spawn to its reaping with the monotonic clock (a helper does it: timing with `date` in the
# shell would add two process starts of its own to every run, the same to both sides, and
# so pull the ratio towards 1).
times=$("$paired" "$pairs" "$zrkmake" max.zrc -- cat "${inputs[@]}")
read -r zt ct <<<"$times"
report "median wall time" "$zt" "$ct" 1.3 us

calls() { strace -c -f -o "$1" "${@:2}" >/dev/null 2>&1; awk '$NF == "total" { print $4 }' "$1"; }
report "system calls" "$(calls z.strace "$zrkmake" max.zrc)" "$(calls c.strace cat "${inputs[@]}")" 1.2 ""

instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/refs:/ { gsub(",", "", $NF); print $NF }'; }
report "instructions" "$(instructions "$zrkmake" max.zrc)" "$(instructions cat "${inputs[@]}")" 3 ""

rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
zr=$(for i in 1 2 3 4 5; do rss "$zrkmake" max.zrc; done | median)
cr=$(for i in 1 2 3 4 5; do rss cat "${inputs[@]}"; done | median)
report "peak RSS" "$zr" "$cr" 1.2 KB

mag=$(instructions "$zrkmake" mag255.zrc)
pck=$(instructions "$zrkmake" pck8.zrc)
extra=$((mag - pck))
verdict=ok
[ "$extra" -gt 300000 ] && { verdict=MISSED; failed=1; }
printf '%-22s %d instructions beyond the 8 x 8 PCK compile (%s; target <= 300000) %s\n' \
  "MAG 255 x 255" "$extra" "$mag_source" "$verdict"
exit $failed
