#!/usr/bin/env bash
# A maximal compile measured against its physical limits: every figure is a ratio against
# `cat` of the same input files (the script and its eight images) in the same run, and the
# wall time also against durable_write, which only reads the same files and replaces an
# output of the resource file's size the way a compile must (O_TMPFILE, fsync, linkat,
# rename).
#   bench/compare.sh [ROUNDS]      (default 41 rounds of paired runs for the wall time)
# Targets: median wall time <= 1.1x durable_write's (cat's is shown beside it), system calls
# (strace -c -f) <= 1.2x, instructions (callgrind) <= 1.5x, peak RSS <= 1.2x; and the MAG
# decoder on a 255 x 255 image at most 0.2 M instructions beyond the same compile with an
# 8 x 8 PCK. Prints every figure and exits 1 when a target is missed. Needs strace, valgrind
# and GNU time (Debian packages strace, valgrind, time).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-41}
for tool in strace valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (apt-get install strace valgrind time)" >&2; exit 2; }
done
cmake --preset release >/dev/null
cmake --build --preset release --target zrkmake make_max_compile paired_runs durable_write >/dev/null
zrkmake=$PWD/build/release/zrkmake
paired=$PWD/build/release/bench/paired_runs
durable=$PWD/build/release/bench/durable_write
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
report() {  # name, zrkmake figure, other figure, limit (- for none), unit[, other's name]
  local ratio
  ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", a / b }')
  local verdict=ok target="target <= $4x"
  if [ "$4" = - ]; then
    verdict="" target="no target"
  elif awk -v a="$2" -v b="$3" -v l="$4" 'BEGIN { exit !(a > l * b) }'; then  # unrounded
    verdict=MISSED failed=1
  fi
  printf '%-22s zrkmake %10s  %-13s %10s  %5sx (%s) %s\n' "$1" "$2$5" "${6:-cat}" "$3$5" "$ratio" "$target" "$verdict"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Wall time: in each round one run of zrkmake, of cat and of durable_write, the order
# turning, each timed from its spawn to its reaping with the monotonic clock (a helper does
# it: timing with `date` in the shell would add two process starts of its own to every run,
# the same to every side, and so pull the ratios towards 1).
size=$(stat -c %s max.zrk)
times=$("$paired" "$pairs" "$zrkmake" max.zrc -- cat "${inputs[@]}" -- "$durable" limit.zrk "$size" "${inputs[@]}")
read -r zt ct dt <<<"$times"
report "median wall time" "$zt" "$dt" 1.1 us durable_write
report "median wall time" "$zt" "$ct" - us

calls() { strace -c -f -o "$1" "${@:2}" >/dev/null 2>&1; awk '$NF == "total" { print $4 }' "$1"; }
report "system calls" "$(calls z.strace "$zrkmake" max.zrc)" "$(calls c.strace cat "${inputs[@]}")" 1.2 ""

instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/refs:/ { gsub(",", "", $NF); print $NF }'; }
report "instructions" "$(instructions "$zrkmake" max.zrc)" "$(instructions cat "${inputs[@]}")" 1.5 ""

rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
zr=$(for i in 1 2 3 4 5; do rss "$zrkmake" max.zrc; done | median)
cr=$(for i in 1 2 3 4 5; do rss cat "${inputs[@]}"; done | median)
report "peak RSS" "$zr" "$cr" 1.2 KB

mag=$(instructions "$zrkmake" mag255.zrc)
pck=$(instructions "$zrkmake" pck8.zrc)
extra=$((mag - pck))
verdict=ok
[ "$extra" -gt 200000 ] && { verdict=MISSED; failed=1; }
printf '%-22s %d instructions beyond the 8 x 8 PCK compile (%s; target <= 200000) %s\n' \
  "MAG 255 x 255" "$extra" "$mag_source" "$verdict"
exit $failed
