#!/usr/bin/env bash
# Runs the Linux and the Windows executables (the latter under wine) on the same inputs
# and requires the same console bytes, exit status and files:
# - zrkmake over every whole-compile input of the fuzz corpus (fuzz/corpus/pipeline: a
#   script and four images, see fuzz/fuzz_pipeline.cc) and over the bundled example;
# - zrkmake through a symbolic link at the output name;
# - zrktool info (text and --json), render, show, convert (with its options) and palette on
#   the tool tests' inputs (the bundled example's images and resource file, and truecolor
#   pictures made here), also under names in UTF-8 that CP932 cannot spell; zrktool disk
#   on new and existing disk images (the images compared byte for byte); PNGs are
#   compared by what they show (palette, indexes or samples), since the two editions'
#   encoders compress differently.
# Usage: tests/windows/compare_editions.sh [LINUX_BUILD [WINDOWS_BUILD]]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
linux=$(realpath "${1:-build/release}")
windows=$(realpath "${2:-build/windows}")
wine_run=("$root/cmake/wine-run.sh" "$windows/wineprefix")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
compared=0
failed=0

# run EDITION DIR OUT PROGRAM ARGS...: runs in DIR, stdout to OUT.out, stderr to OUT.err,
# the status to OUT.status.
run() {
  local edition=$1 dir=$2 out=$3 program=$4
  shift 4
  local status=0
  if [ "$edition" = linux ]; then
    (cd "$dir" && SOURCE_DATE_EPOCH=722 "$linux/$program" "$@" >"$out.out" 2>"$out.err") || status=$?
  else
    (cd "$dir" && SOURCE_DATE_EPOCH=722 "${wine_run[@]}" "$windows/$program.exe" "$@" >"$out.out" 2>"$out.err") ||
      status=$?
  fi
  echo "$status" >"$out.status"
}

# differ WHAT A B: reports a difference between two files.
differ() {
  if ! cmp -s "$2" "$3"; then
    echo "DIFFERENT: $1"
    diff <(od -An -c "$2") <(od -An -c "$3") | head -n 8 || true
    failed=$((failed + 1))
  fi
}

# compare_runs NAME: compares the console, status and folder contents of one case.
compare_runs() {
  local name=$1 l="$work/$1/linux" w="$work/$1/windows"
  compared=$((compared + 1))
  for stream in out err status; do differ "$name: $stream" "$work/$name/l.$stream" "$work/$name/w.$stream"; done
  differ "$name: files" <(cd "$l" && find . -type f | sort) <(cd "$w" && find . -type f | sort)
  while IFS= read -r f; do
    case "$f" in
      *.png) cmp -s "$l/$f" "$w/$f" || differ "$name: $f (decoded)" <(python3 tests/windows/png_pixels.py "$l/$f") \
               <(python3 tests/windows/png_pixels.py "$w/$f") ;;
      *) [ -f "$w/$f" ] && differ "$name: $f" "$l/$f" "$w/$f" ;;
    esac
  done < <(cd "$l" && find . -type f | sort)
}

# prepare NAME: two folders, linux/ and windows/, with the same inputs (written by the caller
# into $work/NAME/linux and copied here).
twin() {
  rm -rf "$work/$1/windows"
  cp -a "$work/$1/linux" "$work/$1/windows"
}

echo "== zrkmake over the corpus of whole compiles"
for input in fuzz/corpus/pipeline/*; do
  name="pipeline-$(basename "$input")"
  mkdir -p "$work/$name/linux"
  python3 - "$input" "$work/$name/linux" <<'PY'
import sys
names = ["s.zrc", "i.i_g", "p.pck", "m.mag", "n.mag"]
data = open(sys.argv[1], "rb").read()
parts = data.split(b"\n%%zrk%%\n", len(names) - 1)
for name, part in zip(names, parts):
    open(f"{sys.argv[2]}/{name}", "wb").write(part)
open(f"{sys.argv[2]}/s.zrk", "wb").write(b"old\x1a")
PY
  twin "$name"
  # Windows finds a file whose name differs only in case (P.PCK for p.pck), Linux does not:
  # for the Linux run such a file is also given the name the script uses.
  aliases=()
  while IFS= read -r named; do
    [ -n "$named" ] && [ ! -e "$work/$name/linux/$named" ] || continue
    for f in "$work/$name/linux"/*; do
      base=${f##*/}
      if [ "$base" != "$named" ] && [ "${base,,}" = "${named,,}" ]; then
        cp "$f" "$work/$name/linux/$named"
        aliases+=("$work/$name/linux/$named")
      fi
    done
  done < <(tr -d ' \t\r' <"$work/$name/linux/s.zrc" | sed -n 's/^[Ff][Ii][Ll][Ee][Nn][Aa][Mm][Ee][1-8]=//p')
  run linux "$work/$name/linux" "$work/$name/l" zrkmake s.zrc
  ((${#aliases[@]} == 0)) || rm -f "${aliases[@]}"
  run windows "$work/$name/windows" "$work/$name/w" zrkmake s.zrc
  compare_runs "$name"
done

echo "== zrkmake over the bundled example"
mkdir -p "$work/example/linux"
cp examples/*.zrc examples/*.pck examples/*.i_g examples/*.mag "$work/example/linux/"
twin example
run linux "$work/example/linux" "$work/example/l" zrkmake demo.zrc
run windows "$work/example/windows" "$work/example/w" zrkmake demo.zrc
compare_runs example

echo "== zrkmake through a symbolic link at the output name"
# Both editions replace the file the link leads to and keep the link.
mkdir -p "$work/example-link/linux/sub"
cp examples/*.zrc examples/*.pck examples/*.i_g examples/*.mag "$work/example-link/linux/"
printf 'old' >"$work/example-link/linux/sub/t.zrk"
ln -s sub/t.zrk "$work/example-link/linux/demo.zrk"
twin example-link
run linux "$work/example-link/linux" "$work/example-link/l" zrkmake demo.zrc
run windows "$work/example-link/windows" "$work/example-link/w" zrkmake demo.zrc
compare_runs example-link
for edition in linux windows; do
  if [ ! -L "$work/example-link/$edition/demo.zrk" ]; then
    echo "DIFFERENT: example-link: the $edition edition replaced the link"
    failed=$((failed + 1))
  fi
done

echo "== zrktool on the tool tests' inputs"
tool_case() {
  local name=$1
  shift
  twin "$name"
  run linux "$work/$name/linux" "$work/$name/l" tools/zrktool "$@"
  run windows "$work/$name/windows" "$work/$name/w" tools/zrktool "$@"
  case "$name" in
    unpack*)
      # The rebuild command is written for the shells of each system (sh; cmd and
      # PowerShell): those lines are checked here, the rest of the report compared.
      differ "$name: rebuild command" <(sed -n '/^the script rebuilds/,$p' "$work/$name/w.out") \
        <(printf '%s\n' 'the script rebuilds the file byte for byte:' \
          '  in cmd:         cd /d out && set SOURCE_DATE_EPOCH=0&& zrkmake.exe demo.zrc' \
          "  in PowerShell:  cd -LiteralPath out; \$env:SOURCE_DATE_EPOCH='0'; zrkmake.exe demo.zrc")
      sed -i '/^the script rebuilds/,$d' "$work/$name/l.out" "$work/$name/w.out"
      ;;
  esac
  compare_runs "$name"
}
setup() {
  mkdir -p "$work/$1/linux"
  cp examples/*.pck examples/*.i_g examples/*.mag tests/e2e/data/demo.zrk "$work/$1/linux/"
}
setup info && tool_case info info demo.zrk
setup info-json && tool_case info-json info demo.zrk --json
setup render && tool_case render render demo.zrk -o demo.png --scale 2
setup render-ret && tool_case render-ret render demo.zrk -o demo.png --palette ret
for image in examples/*.pck examples/*.i_g examples/*.mag; do
  base=$(basename "$image")
  setup "show-$base" && tool_case "show-$base" show "$base" -o shown.png
  setup "show-sized-$base" && tool_case "show-sized-$base" show "$base" -o shown.png --width 40 --height 20
done
# convert: pictures made by the Linux edition (palette and RGB) into every format.
mkdir -p "$work/pictures"
"$linux/tools/zrktool" show examples/ghost1.mag -o "$work/pictures/palette.png" >/dev/null
"$linux/tools/zrktool" render tests/e2e/data/demo.zrk -o "$work/pictures/sheet.png" >/dev/null
for picture in palette sheet; do
  for ext in pck i_g mag; do
    name="convert-$picture-$ext"
    setup "$name"
    cp "$work/pictures/$picture.png" "$work/$name/linux/in.png"
    tool_case "$name" convert in.png "out.$ext"
  done
done
# convert with options: a set on one palette, reduced, dithered, against given palettes, with
# a preview; and palette. The truecolor pictures come from a small generator of their own.
python3 - "$work/pictures" <<'PY'
import struct, sys, zlib
def png(name, width, height, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
png("gradient.png", 64, 48, lambda x, y: (x * 4, (x + y) * 2, y * 5))
png("noise.png", 50, 40, lambda x, y: ((x * 37 + y * 11) % 256, (x * y * 7) % 256, (x * 5 + y * 29) % 256))
PY
for case in "set-fs:convert gradient.png noise.png sheet.png --format pck -o out --dither fs --preview p.png" \
    "set-half:convert noise.png gradient.png --format i_g --dither fs=0.5" \
    "bayer-mag:convert gradient.png --format mag -o m --dither bayer4 --colors 6 --keep 0=0x000 --keep 5=0xF0F" \
    "bayer8:convert noise.png out.pck --dither bayer8" \
    "given-zrc:convert gradient.png noise.png --format pck --palette demo.zrc --dither bayer2" \
    "given-values:convert noise.png --format mag --palette 0x000,0x00F,0x0F0,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0,0,0,0,0,0,0,0" \
    "palette-zrc:palette demo.zrc -o swatch.png" "palette-mag:palette ghost1.mag"; do
  name="convert-${case%%:*}"
  read -r -a args <<<"${case#*:}"
  setup "$name"
  cp "$work/pictures/gradient.png" "$work/pictures/noise.png" "$work/pictures/sheet.png" examples/demo.zrc \
    "$work/$name/linux/"
  tool_case "$name" "${args[@]}"
done
# PNG files read alike: damaged or inconsistent chunks (one verdict and message), interlaced
# small samples, a palette with a transparent entry, soft alpha, and the alpha threshold.
mkdir -p "$work/edges"
python3 - "$work/edges" <<'PY'
import struct, sys, zlib
def chunk(kind, data, crc=None):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) if crc is None else crc)
def save(name, data):
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(data)
def pal(width, height, indexes, colours, extra=b"", depth=8, interlaced=False):
    def packed(row):
        out = bytearray((len(row) * depth + 7) // 8)
        for i, v in enumerate(row):
            out[i * depth // 8] |= v << (8 - depth - i * depth % 8)
        return b"\0" + bytes(out)
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in (passes if interlaced else [(0, 0, 1, 1)]):
        cols = range(x0, width, dx)
        if not cols:
            continue
        for y in range(y0, height, dy):
            raw += packed([indexes(x, y) for x in cols])
    header = struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 1 if interlaced else 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", bytes(c for rgb in colours for c in rgb))
            + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
colours = [(255, 0, 255), (200, 40, 40), (0, 0, 255), (250, 250, 250)]
good = pal(7, 5, lambda x, y: (x + y) % 4, colours)
save("bad-ihdr-crc.png", good[:29] + bytes([good[29] ^ 1]) + good[30:])
save("trns-too-long.png", pal(7, 5, lambda x, y: (x + y) % 4, colours, chunk(b"tRNS", bytes(5))))
save("trns-bad-crc.png", pal(7, 5, lambda x, y: (x + y) % 4, colours, chunk(b"tRNS", b"\0", 7)))
save("cut.png", good[:-20])
save("no-iend.png", good[:-12])
save("zero.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 0, 0, 8, 3, 0, 0, 0))
     + chunk(b"PLTE", bytes(3)) + chunk(b"IDAT", zlib.compress(b"")) + chunk(b"IEND", b""))
for depth in (1, 2, 4):
    save(f"interlaced{depth}.png", pal(11, 9, lambda x, y: (x * 3 + y) % (2 if depth == 1 else 4), colours, depth=depth, interlaced=True))
save("holed.png", pal(6, 4, lambda x, y: 0 if x in (0, 5) or y in (0, 3) or (x, y) == (2, 2) else 1 + x % 2, colours, chunk(b"tRNS", b"\0")))
rows = b"".join(b"\0" + b"".join(bytes((255, 0, 0, 255 if 1 < x < 5 and 1 < y < 5 else 115 if y > 4 else 0)) for x in range(8)) for y in range(8))
save("soft.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 6, 0, 0, 0))
     + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
for case in bad-ihdr-crc trns-too-long trns-bad-crc cut no-iend zero interlaced1 interlaced2 interlaced4 holed soft \
    "soft-45:soft.png --alpha-threshold 45 --keep 0=0xFFF"; do
  name="png-${case%%:*}"
  if [ "$case" = "${case#*:}" ]; then args=("$case.png"); else read -r -a args <<<"${case#*:}"; fi
  setup "$name"
  cp "$work"/edges/*.png "$work/$name/linux/"
  tool_case "$name" convert "${args[@]}" out.pck
done
# unpack into a new folder, and diff
setup unpack && tool_case unpack unpack demo.zrk -o out
setup unpack-utf8 && tool_case unpack-utf8 unpack demo.zrk -o out --format mag --utf8
setup diff && cp "$work/diff/linux/demo.zrk" "$work/diff/linux/other.zrk" &&
  printf 'X' | dd of="$work/diff/linux/other.zrk" bs=1 seek=400 conv=notrunc 2>/dev/null &&
  tool_case diff diff demo.zrk other.zrk
setup diff-json && cp "$work/diff-json/linux/demo.zrk" "$work/diff-json/linux/other.zrk" &&
  tool_case diff-json diff demo.zrk other.zrk --json
# new: the template on standard output and into a file
setup new && tool_case new new --chars 3
setup new-file && tool_case new-file new -o start.zrc --chars 4
# disk: new images of each format, the files put on new and existing images (a Japanese
# name among them), listed, checked, taken back off; a damaged image and a name DOS cannot
# hold refused. The existing images are made by the Linux edition.
disk_setup() {
  setup "$1"
  cp tests/e2e/data/demo.zrk "$work/$1/linux/ソフト.zrk"
  cp tests/e2e/data/demo.zrk "$work/$1/linux/toolongname.zrk"
  (cd "$work/$1/linux" && "$linux/tools/zrktool" disk put base.hdm fish1.pck >/dev/null &&
    "$linux/tools/zrktool" disk mkdir base.hdm SUB >/dev/null &&
    "$linux/tools/zrktool" disk put base.hdm:SUB demo.zrk >/dev/null &&
    cp base.hdm damaged.hdm && printf 'X' | dd of=damaged.hdm bs=1 seek=3100 conv=notrunc 2>/dev/null)
}
disk_setup disk-new-fdi && tool_case disk-new-fdi disk new d.fdi
disk_setup disk-new-hdi && tool_case disk-new-hdi disk new d.hdi --size 5m
disk_setup disk-put-d88 && tool_case disk-put-d88 disk put d.d88 demo.zrk fish1.pck --size 640k
disk_setup disk-put-nhd && tool_case disk-put-nhd disk put d.nhd demo.zrk --size 5m
disk_setup disk-put-existing && tool_case disk-put-existing disk put base.hdm demo.zrk ghost1.mag --to SUB --force
disk_setup disk-put-names && LANG=C.UTF-8 tool_case disk-put-names disk put base.hdm ソフト.zrk
disk_setup disk-ls && tool_case disk-ls disk ls base.hdm:SUB
disk_setup disk-get && tool_case disk-get disk get base.hdm:SUB DEMO.ZRK -o out
disk_setup disk-check && tool_case disk-check disk check damaged.hdm
disk_setup disk-damaged && tool_case disk-damaged disk put damaged.hdm demo.zrk
disk_setup disk-bad-name && tool_case disk-bad-name disk put base.hdm toolongname.zrk
# names outside CP932 (and one inside it), passed and shown in UTF-8 by both editions
names_setup() {
  setup "$1" && cp tests/e2e/data/demo.zrk "$work/$1/linux/魚.zrk" && cp tests/e2e/data/demo.zrk "$work/$1/linux/ü.zrk"
}
names_setup names-info && LANG=C.UTF-8 tool_case names-info info 魚.zrk
names_setup names-json && LANG=C.UTF-8 tool_case names-json info ü.zrk --json
names_setup names-missing && LANG=C.UTF-8 tool_case names-missing info nö.zrk
names_setup names-render && LANG=C.UTF-8 tool_case names-render render ü.zrk -o ü🐟.png
# refused inputs: the same one-line message and status, for pictures cut at several places
for picture in palette sheet; do
  for cut in 20 33 60 100 150 400; do
    name="cut-$picture-$cut"
    setup "$name"
    head -c "$cut" "$work/pictures/$picture.png" >"$work/$name/linux/cut.png"
    tool_case "$name" convert cut.png out.pck
  done
done

echo "== the bundled example through a drive letter, under a code page that is not 932"
# D: is mapped to a folder of the work area for this run; the script's name is Japanese
# (魚.zrc), and the images are named relative to the working folder, as always.
prefix="$windows/wineprefix"
mkdir -p "$work/drive-d/sub"
cp examples/*.pck examples/*.i_g examples/*.mag "$work/drive-d/"
cp examples/demo.zrc "$work/drive-d/sub/魚.zrc"
rm -f "$prefix/dosdevices/d:"
ln -s "$work/drive-d" "$prefix/dosdevices/d:"
status=0
(cd "$work/drive-d" && LANG=C.UTF-8 SOURCE_DATE_EPOCH=0 "${wine_run[@]}" "$windows/zrkmake.exe" 'D:\sub\魚.zrc' \
  >"$work/drive-d.out") || status=$?
rm -f "$prefix/dosdevices/d:"
compared=$((compared + 1))
if [ "$status" -ne 0 ] || ! cmp -s "$work/drive-d/sub/魚.zrk" tests/e2e/data/demo.zrk; then
  echo "DIFFERENT: D:\\sub\\魚.zrc (status $status)"
  cat "$work/drive-d.out"
  failed=$((failed + 1))
fi

echo "== console text on a console (a pseudo-terminal, which wine shows as a console)"
# Redirected, the Windows edition writes CP932 bytes (compared above); on a console it
# writes the characters, which wine passes on in the terminal's UTF-8.
# on_console SCRIPT TEXT WHAT: zrkmake.exe SCRIPT (already in the work folder) run on a
# console must show TEXT (a fixed string); WHAT says what is missing otherwise.
on_console() {
  compared=$((compared + 1))
  (cd "$work" && LANG=C.UTF-8 script -qc "$(printf '%q ' "${wine_run[@]}" "$windows/zrkmake.exe" "$1")" \
    /dev/null </dev/null >"$work/console.out") || true
  if ! grep -qF "$2" "$work/console.out"; then
    echo "DIFFERENT: the console does not show $3"
    failed=$((failed + 1))
  fi
}
printf 'CharNo=0\n' >"$work/bad.zrc"
on_console bad.zrc 'Error bad.zrc 1 : 数値が異常です' "the message's characters"
# A name's control characters are written out, as on a Linux terminal: ESC [2J does not
# clear the console.
printf 'CharNo = 1\nFileName1 = \033[2J.pck\nChar1Pattern1 = FileName1\n' >"$work/esc.zrc"
on_console esc.zrc "Error : Can't open [\x1B[2J.pck]" "a name's control characters written out"

echo "compared $compared cases between the Linux and the Windows editions: $failed differences"
[ "$failed" -eq 0 ]
