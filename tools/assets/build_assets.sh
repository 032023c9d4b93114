#!/usr/bin/env bash
# Makes every generated resource file into the folder given as $1 from the drawings in
# resources/art and the generator programs given as $2 (film packer), $3 (frame
# compositor) and $4 (sound synthesiser). Deterministic: the same sources give the same
# bytes (no time stamps or tool names in any PNG, JPEG or MP3 written here). The three
# stages run side by side; each reports how long it took.
set -euo pipefail
out=$1
hgin_pack=$2
film_frames=$3
synth_sound=$4
art=$(cd "$(dirname "$0")/../../resources/art" && pwd)
IM=/usr/bin/convert
work="$out/work"
rm -rf "$work"
mkdir -p "$out" "$work/layers" "$work/frames"
export LC_ALL=C.UTF-8

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
start=$(now)

# PNG without time chunks or text, RGBA kept even where a picture happens to be opaque.
png_out=(-strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt -define png:color-type=6 -define png:bit-depth=8)

# rsvg-convert draws an <image> that is itself an SVG only through gdk-pixbuf's SVG loader, and
# without it leaves the picture out with no error: the key art would ship as a bare background.
# So each included picture must change the drawing: drawn once more with it hidden, the result
# has to differ.
check_included() { # svg file, its drawing, the rsvg options it was drawn with...
  local svg=$1 drawn=$2 href
  shift 2
  while IFS= read -r href; do
    [ -n "$href" ] || continue
    printf 'image[href="%s"] { display: none; }\n' "$href" > "$drawn.hide.css"
    rsvg-convert "$@" -s "$drawn.hide.css" "$art/$svg" -o "$drawn.hidden.png"
    if cmp -s "$drawn" "$drawn.hidden.png"; then
      echo "assets: $svg: the picture it includes from $href was not drawn; rsvg-convert draws" \
        "included SVGs through the gdk-pixbuf SVG loader (Debian: librsvg2-common, which" \
        "bash scripts/setup.sh installs)" >&2
      rm -f "$drawn.hide.css" "$drawn.hidden.png"
      return 1
    fi
  done < <(grep -o '<image [^>]*href="[^"]*"' "$art/$svg" | sed 's/.*href="\([^"]*\)"$/\1/' | sort -u)
  rm -f "$drawn.hide.css" "$drawn.hidden.png"
}

svg_png() { # svg file, output png, extra rsvg options...
  local svg=$1 dest=$2
  shift 2
  rsvg-convert "$@" "$art/$svg" -o "$dest.raw.png"
  check_included "$svg" "$dest.raw.png" "$@" || return 1
  $IM "$dest.raw.png" "${png_out[@]}" "$dest"
  rm -f "$dest.raw.png"
}

svg_pam() { # svg file, output pam, extra rsvg options...
  local svg=$1 dest=$2
  shift 2
  rsvg-convert "$@" "$art/$svg" | $IM png:- "pam:$dest"
}

pictures() {
  local t
  t=$(now)
  svg_png keyart.svg "$work/keyart.png"
  $IM "$work/keyart.png" -background '#FCF0D2' -flatten -strip -interlace none \
      -sampling-factor 4:2:0 -quality 90 "$work/keyart.jpg"
  svg_png logo.svg "$work/logo_sc.png" --accept-language zh-CN
  svg_png logo.svg "$work/logo_tc.png" --accept-language zh-TW
  svg_png banner.svg "$work/banner.png"
  svg_png cat_a.svg "$work/cat_a.png"
  svg_png cat_b.svg "$work/cat_b.png"
  # Icon: a frame for every size the shell asks for at 100 to 200 % scaling (small icon 16, 20,
  # 24, 32; large 32, 40, 48, 64; 256 for large views). Up to 24 from the pixel-snapped drawing,
  # whose plain shapes still read at 20; the rest from the full one.
  for s in 16 20 24; do svg_png icon_small.svg "$work/icon$s.png" -w $s -h $s; done
  for s in 32 40 48 64 256; do svg_png icon.svg "$work/icon$s.png" -w $s -h $s; done
  $IM "$work"/icon{16,20,24,32,40,48,64,256}.png "${png_out[@]}" "$work/app.ico"
  echo "assets: pictures $(since "$t") s"
}

film() {
  local t
  t=$(now)
  svg_pam film_bg.svg "$work/layers/bg.pam" -w 2112 -h 1188
  svg_pam lantern.svg "$work/layers/lantern.pam" -w 480 -h 864
  svg_pam cat_a.svg "$work/layers/cat.pam" -w 600 -h 600
  svg_pam cat_a.svg "$work/layers/cat_blink.pam" -w 600 -h 600 --stylesheet "$art/blink.css"
  svg_pam fish.svg "$work/layers/fish.pam"
  svg_pam wordmark.svg "$work/layers/wordmark.pam"
  "$film_frames" "$work/layers" "$work/frames"
  "$hgin_pack" --fps 30 "$work/intro.hgin" "$work/frames"
  echo "assets: film $(since "$t") s"
}

# MP3 at 192 kbps constant rate, 44.1 kHz joint stereo, without the encoder's info frame or
# any tag, and checked on decoding for level and length.
mp3() { # name, expected seconds (min), (max)
  local name=$1 lo=$2 hi=$3
  lame --quiet -t --cbr -b 192 -q 2 -m j "$work/$name.wav" "$work/$name.mp3"
  local stats peak length
  stats=$(sox "$work/$name.mp3" -n stat 2>&1)
  peak=$(awk '/^Maximum amplitude/ { a = $3 } /^Minimum amplitude/ { b = -$3 } END { print (a > b ? a : b) }' <<<"$stats")
  length=$(awk '/^Length \(seconds\)/ { print $3 }' <<<"$stats")
  awk -v p="$peak" 'BEGIN { exit !(p < 0.98) }' || { echo "assets: $name.mp3 peaks at $peak" >&2; return 1; }
  awk -v l="$length" -v lo="$lo" -v hi="$hi" 'BEGIN { exit !(l >= lo && l <= hi) }' ||
    { echo "assets: $name.mp3 lasts $length s" >&2; return 1; }
  echo "assets: $name.mp3 $length s, peak $peak"
}

sounds() {
  local t
  t=$(now)
  "$synth_sound" intro "$work/intro.wav" >/dev/null
  "$synth_sound" music "$work/music.wav" >/dev/null
  mp3 intro 4.0 4.25
  mp3 music 175.9 176.2
  echo "assets: sounds $(since "$t") s"
}

pictures & p1=$!
film & p2=$!
sounds & p3=$!
status=0
for p in $p1 $p2 $p3; do wait "$p" || status=1; done
[ "$status" -eq 0 ] || { echo "assets: a stage failed" >&2; exit 1; }

files=(app.ico keyart.jpg logo_sc.png logo_tc.png banner.png cat_a.png cat_b.png intro.hgin intro.mp3 music.mp3)
for f in "${files[@]}"; do mv -f "$work/$f" "$out/$f"; done
rm -rf "$work"
(cd "$out" && sha256sum "${files[@]}") > "$out/stamp"
echo "assets: built in $(since "$start") s"
