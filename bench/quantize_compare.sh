#!/usr/bin/env bash
# zrktool convert against pngquant, ImageMagick and ffmpeg at the same 8 colours, every result
# on the 4096-colour grid, on pictures the bench makes: a gradient, a photograph-like noisy
# picture, anti-aliased line art, pixel art that already fits, a dark starfield, nine grey
# stripes, a face of a flat skin tone, a ball with a black shadow, a logo on pure white and a
# dull cat with small saturated details; then a set of three pictures on one palette.
#   bench/quantize_compare.sh [PAIRS]      (default 21 paired runs for the times)
# For each picture and each of no dithering, Floyd-Steinberg and ordered (Bayer) dithering it
# prints, per tool, the mean and the 95th-percentile OKLab error (x 100) of every pixel
# against the source, the mean SSIM of the luma, and the share of the pixels of flat areas
# that are speckled (not the colour most pixels of their source colour show). The peers:
#   pngquant 8 --posterize 4 [--nofs]                    (no ordered dithering)
#   convert -dither None|FloydSteinberg -colors 8        (ImageMagick; no ordered dithering)
#   ffmpeg palettegen=max_colors=8 + paletteuse=dither=none|floyd_steinberg|bayer
# each result moved to the grid afterwards (pngquant's already is). zrktool uses --dither
# none, fs and bayer8. A row ends in "worse" where zrktool's mean error or SSIM is worse
# than the best peer's of that row's picture and dithering. Then the whole convert of four
# 255 x 255 truecolor pictures with fs is timed against pngquant on the four pictures.
# Exits 1 when the convert of four takes 100 ms or more or is not 3 times faster than
# pngquant. Needs pngquant, imagemagick and ffmpeg (Debian packages of those names).
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-21}
for tool in pngquant convert ffmpeg; do
  command -v "$tool" >/dev/null || { echo "quantize_compare.sh: $tool is missing" >&2; exit 2; }
done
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
worse_rows=0

# Median whole-process times of two commands, run by turns; their messages are not shown.
timed() { "$paired" "$@" 2>/dev/null; }
row() { printf '| %-10s | %-6s | %-11s | %6s | %6s | %6s | %6s | %s\n' "$@"; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

# One tool's result for picture $1 and dithering $2 as out-$3-$2-$1.png; false when the
# tool has no such dithering.
run() {
  local p=$1 mode=$2 tool=$3 out="out-$3-$2-$1.png"
  case $tool in
    zrktool)
      local z=none
      [ "$mode" = fs ] && z=fs
      [ "$mode" = bayer ] && z=bayer8
      "$zrktool" convert "$p.png" "z-$mode-$p.mag" --dither "$z" >/dev/null 2>&1
      "$zrktool" show "z-$mode-$p.mag" -o "$out" ;;
    pngquant)
      [ "$mode" = bayer ] && return 1
      local q=()
      [ "$mode" = none ] && q=(--nofs)
      "$pngquant" 8 --posterize 4 "${q[@]}" --force --output "raw-$out" "$p.png"
      "$pictures" snap "raw-$out" "$out" ;;
    magick)
      [ "$mode" = bayer ] && return 1
      local d=None
      [ "$mode" = fs ] && d=FloydSteinberg
      convert "$p.png" -dither "$d" -colors 8 "PNG24:raw-$out"
      "$pictures" snap "raw-$out" "$out" ;;
    ffmpeg)
      local f=none
      [ "$mode" = fs ] && f=floyd_steinberg
      [ "$mode" = bayer ] && f=bayer
      ffmpeg -v error -y -i "$p.png" -vf "split[a][b];[a]palettegen=max_colors=8:reserve_transparent=0:stats_mode=full[p];[b][p]paletteuse=dither=$f" "raw-$out"
      "$pictures" snap "raw-$out" "$out" ;;
  esac
}

echo "| picture    | dither | tool        |   mean |    p95 |   SSIM | speckles % |"
echo "|---|---|---|---|---|---|---|"
for p in gradient photo lineart pixelart starfield stripes skin shadow white details; do
  for mode in none fs bayer; do
    best_mean="" best_ssim=""
    declare -A mean=() p95=() ssim=() speck=()
    for tool in zrktool pngquant magick ffmpeg; do
      run "$p" "$mode" "$tool" || continue
      read -r m q s k < <("$pictures" measure "$p.png" "out-$tool-$mode-$p.png")
      mean[$tool]=$m p95[$tool]=$q ssim[$tool]=$s speck[$tool]=$k
      if [ "$tool" != zrktool ]; then
        if [ -z "$best_mean" ] || awk -v a="$m" -v b="$best_mean" 'BEGIN { exit !(a < b) }'; then best_mean=$m; fi
        if [ -z "$best_ssim" ] || awk -v a="$s" -v b="$best_ssim" 'BEGIN { exit !(a > b) }'; then best_ssim=$s; fi
      fi
    done
    for tool in zrktool pngquant magick ffmpeg; do
      [ -n "${mean[$tool]:-}" ] || continue
      verdict=""
      if [ "$tool" = zrktool ] &&
        awk -v m="${mean[$tool]}" -v bm="$best_mean" -v s="${ssim[$tool]}" -v bs="$best_ssim" \
          'BEGIN { exit !(m > bm + 0.005 || s < bs - 0.00005) }'; then
        verdict="worse"
        worse_rows=$((worse_rows + 1))
      fi
      row "$p" "$mode" "$tool" "${mean[$tool]}" "${p95[$tool]}" "${ssim[$tool]}" "${speck[$tool]}" "$verdict"
    done
    unset mean p95 ssim speck
  done
done

# The set: one palette for three pictures; pngquant has none, so its results are mapped to
# the palette it made for the first picture.
echo
echo "| set of three, one palette | dither | zrktool mean / p95 | pngquant mean / p95 |"
echo "|---|---|---|---|"
for mode in none fs; do
  if [ "$mode" = none ]; then zopt=(--dither none); qopt=(--nofs); else zopt=(--dither fs); qopt=(); fi
  "$zrktool" convert set1.png set2.png set3.png --format mag -o "s$mode" "${zopt[@]}" >/dev/null 2>&1
  pairs_z=() pairs_one=()
  for i in 1 2 3; do
    "$zrktool" show "s$mode/set$i.mag" -o "s$mode/set$i.out.png"
    "$pngquant" 8 --posterize 4 "${qopt[@]}" --force --output "q$mode-set$i.png" "set$i.png"
    "$pictures" remap "q$mode-set1.png" "q$mode-set$i.png" "q$mode-set$i.one.png"
    pairs_z+=("set$i.png" "s$mode/set$i.out.png")
    pairs_one+=("set$i.png" "q$mode-set$i.one.png")
  done
  read -r zm zp < <("$pictures" error "${pairs_z[@]}")
  read -r qm qp < <("$pictures" error "${pairs_one[@]}")
  echo "| set | $mode | $zm / $zp | $qm / $qp |"
done

# The whole convert of four 255 x 255 truecolor pictures with Floyd-Steinberg, against
# pngquant's four runs on them.
cp photo.png four1.png
for i in 2 3 4; do cp "set$((i - 1)).png" "four$i.png"; done
read -r ft qt < <(timed "$pairs" "$zrktool" convert four1.png four2.png four3.png four4.png --format pck -o four \
  --dither fs -- sh -c "for i in 1 2 3 4; do $pngquant 8 --posterize 4 --force --output q-\$i.png four\$i.png; done")
echo
echo "convert of four 255 x 255 truecolor pictures with --dither fs: $(ms "$ft") ms; pngquant on the four: $(ms "$qt") ms" \
  "($(awk -v a="$qt" -v b="$ft" 'BEGIN { printf "%.1f", a / b }') times; medians of $pairs runs)"
echo "rows where zrktool is worse than the best peer: $worse_rows"
awk -v us="$ft" -v q="$qt" 'BEGIN { exit !(us >= 100000 || q < 3 * us) }' && failed=1
exit $failed
