#!/usr/bin/env bash
# zrktool convert against pngquant at the same 8 colours and 4-bit channels, on a set of test
# pictures (a gradient, a photograph-like noisy picture, anti-aliased line art, pixel art that
# already fits, and a set of three pictures that must share one palette):
#   bench/quantize_compare.sh [PAIRS]      (default 21 paired runs for the times)
# For each picture and each of "no dithering" and "dithering" (zrktool --dither fs against
# pngquant's default Floyd-Steinberg) it prints the mean and the 95th-percentile OKLab error
# (x 100) of every pixel against the source, and the median whole-process time of both. The
# set is converted by zrktool on one palette; pngquant has no shared palette, so it reduces
# each picture on its own and its results are mapped to the palette it made for the first
# picture (its own per-picture figure is shown beside, for reference: it cannot be shown on
# one screen). Then the whole convert of four 255 x 255 truecolor pictures with fs is timed.
# Exits 1 when zrktool's mean error is worse than pngquant's on any picture without dithering
# or on the set, or when the four-picture convert takes 100 ms or more. Needs pngquant
# (Debian package pngquant).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-21}
command -v pngquant >/dev/null || { echo "quantize_compare.sh: pngquant is missing (apt-get install pngquant)" >&2; exit 2; }
cmake --preset release >/dev/null
cmake --build --preset release --target zrktool quantize_pictures paired_runs >/dev/null
zrktool=$PWD/build/release/tools/zrktool
pictures=$PWD/build/release/bench/quantize_pictures
paired=$PWD/build/release/bench/paired_runs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$pictures" make .
pngquant=$(command -v pngquant)
failed=0

# Median whole-process times of two commands, run by turns; their messages are not shown.
timed() { "$paired" "$@" 2>/dev/null; }
# Prints one table row: picture, dithering, both errors, both times (ms).
row() { printf '| %-22s | %-4s | %13s | %13s | %8s | %8s |\n' "$@"; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
worse() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b + 0.005) }'; }

echo "| picture                | dith | zrktool mean / p95 | pngquant mean / p95 | zrktool ms | pngquant ms |"
echo "|---|---|---|---|---|---|"
for p in gradient photo lineart pixelart; do
  for mode in none fs; do
    if [ "$mode" = none ]; then zopt=(--dither none); qopt=(--nofs); else zopt=(--dither fs); qopt=(); fi
    "$zrktool" convert "$p.png" --format mag -o "z$mode" "${zopt[@]}" >/dev/null 2>&1
    "$zrktool" show "z$mode/$p.mag" -o "z$mode/$p.out.png"
    "$pngquant" 8 --posterize 4 "${qopt[@]}" --force --output "q$mode-$p.png" "$p.png"
    read -r zm zp < <("$pictures" error "$p.png" "z$mode/$p.out.png")
    read -r qm qp < <("$pictures" error "$p.png" "q$mode-$p.png")
    read -r zt qt < <(timed "$pairs" "$zrktool" convert "$p.png" --format mag -o "z$mode" "${zopt[@]}" -- \
      "$pngquant" 8 --posterize 4 "${qopt[@]}" --force --output "q$mode-$p.png" "$p.png")
    row "$p" "$mode" "$zm / $zp" "$qm / $qp" "$(ms "$zt")" "$(ms "$qt")"
    if [ "$mode" = none ] && worse "$zm" "$qm"; then failed=1; fi
  done
done

# The set: one palette for three pictures.
for mode in none fs; do
  if [ "$mode" = none ]; then zopt=(--dither none); qopt=(--nofs); else zopt=(--dither fs); qopt=(); fi
  "$zrktool" convert set1.png set2.png set3.png --format mag -o "s$mode" "${zopt[@]}" >/dev/null 2>&1
  pairs_z=() pairs_own=() pairs_one=()
  for i in 1 2 3; do
    "$zrktool" show "s$mode/set$i.mag" -o "s$mode/set$i.out.png"
    "$pngquant" 8 --posterize 4 "${qopt[@]}" --force --output "q$mode-set$i.png" "set$i.png"
    "$pictures" remap "q$mode-set1.png" "q$mode-set$i.png" "q$mode-set$i.one.png"
    pairs_z+=("set$i.png" "s$mode/set$i.out.png")
    pairs_own+=("set$i.png" "q$mode-set$i.png")
    pairs_one+=("set$i.png" "q$mode-set$i.one.png")
  done
  read -r zm zp < <("$pictures" error "${pairs_z[@]}")
  read -r qm qp < <("$pictures" error "${pairs_one[@]}")
  read -r om op < <("$pictures" error "${pairs_own[@]}")
  read -r zt qt < <(timed "$pairs" "$zrktool" convert set1.png set2.png set3.png --format mag -o "s$mode" \
    "${zopt[@]}" -- sh -c "for i in 1 2 3; do $pngquant 8 --posterize 4 ${qopt[*]} --force --output q-\$i.png set\$i.png; done")
  row "set of 3, one palette" "$mode" "$zm / $zp" "$qm / $qp" "$(ms "$zt")" "$(ms "$qt")"
  row "(pngquant, 3 palettes)" "$mode" "" "$om / $op" "" ""
  if worse "$zm" "$qm"; then failed=1; fi
done

# The whole convert of four 255 x 255 truecolor pictures with Floyd-Steinberg.
cp photo.png four1.png
for i in 2 3 4; do cp "set$((i - 1)).png" "four$i.png"; done
read -r ft _ < <(timed "$pairs" "$zrktool" convert four1.png four2.png four3.png four4.png --format pck -o four \
  --dither fs -- true)
echo
echo "convert of four 255 x 255 truecolor pictures with --dither fs: $(ms "$ft") ms (median of $pairs runs)"
awk -v us="$ft" 'BEGIN { exit !(us >= 100000) }' && failed=1
exit $failed
