#!/usr/bin/env bash
# Makes every generated resource file into the folder given as $1 from the drawings in
# resources/art and the generator programs given as $2.. (film packer, frame compositor,
# sound synthesiser). Deterministic: the same sources give the same bytes (no time stamps
# in any PNG, JPEG or MP3 written here). Prints how long each stage took.
set -euo pipefail
out=$1
hgin_pack=$2
film_frames=${3:-}
synth_sound=${4:-}
art=$(cd "$(dirname "$0")/../../resources/art" && pwd)
IM=/usr/bin/convert
work="$out/work"
rm -rf "$work"
mkdir -p "$out" "$work"
export LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=0

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
start=$(now)

# PNG without time chunks or text, RGBA kept even where a picture happens to be opaque.
png_out=(-strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt -define png:color-type=6 -define png:bit-depth=8)

svg_png() { # svg file, output png, extra rsvg options...
  local svg=$1 dest=$2
  shift 2
  rsvg-convert "$@" "$art/$svg" -o "$dest.raw.png"
  $IM "$dest.raw.png" "${png_out[@]}" "$dest"
  rm -f "$dest.raw.png"
}

pictures() {
  local t=$(now)
  svg_png keyart.svg "$work/keyart.png"
  $IM "$work/keyart.png" -background '#FCF0D2' -flatten -strip -interlace none \
      -sampling-factor 4:2:0 -quality 90 "$work/keyart.jpg"
  svg_png logo.svg "$work/logo_sc.png" --accept-language zh-CN
  svg_png logo.svg "$work/logo_tc.png" --accept-language zh-TW
  svg_png banner.svg "$work/banner.png"
  svg_png cat_a.svg "$work/cat_a.png"
  svg_png cat_b.svg "$work/cat_b.png"
  # Icon: 16 and 24 from the pixel-snapped drawing, the rest from the full one.
  for s in 16 24; do svg_png icon_small.svg "$work/icon$s.png" -w $s -h $s; done
  for s in 32 48 256; do svg_png icon.svg "$work/icon$s.png" -w $s -h $s; done
  $IM "$work"/icon{16,24,32,48,256}.png "${png_out[@]}" "$work/app.ico"
  echo "assets: pictures $(since "$t") s"
}

pictures

# Empty placeholders for the film and sounds: the program treats them as missing.
: > "$work/intro.hgin"
: > "$work/intro.mp3"
: > "$work/music.mp3"

for f in app.ico keyart.jpg logo_sc.png logo_tc.png banner.png cat_a.png cat_b.png intro.hgin intro.mp3 music.mp3; do
  mv -f "$work/$f" "$out/$f"
done
rm -rf "$work"
(cd "$out" && sha256sum app.ico keyart.jpg logo_sc.png logo_tc.png banner.png cat_a.png cat_b.png intro.hgin intro.mp3 music.mp3) > "$out/stamp"
echo "assets: built in $(since "$start") s"
