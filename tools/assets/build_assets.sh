#!/usr/bin/env bash
# Makes every generated resource file into the folder given as $1. Deterministic: the same
# sources give the same bytes.
set -euo pipefail
out=$1
mkdir -p "$out"
IM=/usr/bin/convert
strip=(-strip -define png:exclude-chunks=date,time +set date:create +set date:modify)

# Program icon: red rounded tile with a white lantern shape, in the five sizes.
$IM -size 256x256 xc:none -fill '#E85050' -draw 'roundrectangle 8,8 248,248 48,48' \
    -fill '#FFFFFF' -draw 'ellipse 128,136 58,72 0,360' -fill '#E85050' -draw 'rectangle 70,128 186,138' \
    -fill '#FFFFFF' -draw 'rectangle 104,48 152,64' -draw 'rectangle 104,208 152,224' \
    "${strip[@]}" -define icon:auto-resize=256,48,32,24,16 "$out/app.ico"

# Pictures until the artwork lands: flat tiles of the stated sizes.
picture() { # name w h colour
  $IM -size "$2x$3" "xc:$4" "${strip[@]}" "$out/$1"
}
$IM -size 2560x1440 gradient:'#FCE8E8-#FCF0D2' -quality 85 -sampling-factor 4:2:0 -strip "$out/keyart.jpg"
picture logo_sc.png 1280 720 none
picture logo_tc.png 1280 720 none
picture banner.png 1600 404 '#FBE3E7'
picture cat_a.png 256 256 none
picture cat_b.png 256 256 none

# Empty placeholders for the film and sounds: the program treats them as missing.
: > "$out/intro.hgin"
: > "$out/intro.mp3"
: > "$out/music.mp3"

sha256sum "$out"/*.ico "$out"/*.png "$out"/*.jpg "$out"/*.hgin "$out"/*.mp3 > "$out/stamp"
