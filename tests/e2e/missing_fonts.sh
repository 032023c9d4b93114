#!/usr/bin/env bash
# Players whose systems lack the fonts the screens are designed with still read every text.
# Three font sets, each seen by Wine through its own fontconfig file: all fonts; Chinese only
# in a family the design does not name (the texts take it rather than showing boxes); no
# Chinese font at all (digits and Latin letters still show, in whatever the system offers).
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/shots.sh"
use_fresh_prefix missing_fonts
shots_setup

# font_set name files...: a fontconfig file that shows only the given font files.
font_set() {
    local name=$1 dir="$TEST_ARTIFACTS/fonts-$1"
    shift
    mkdir -p "$dir/files" "$dir/cache"
    local file
    for file in "$@"; do
        [ -f "$file" ] || fail "font file $file missing"
        ln -sf "$file" "$dir/files/"
    done
    printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
        "$dir/files" "$dir/cache" >"$dir/fonts.conf"
    echo "$dir/fonts.conf"
}

# White pixels of text ink inside a rectangle of a 1920x1080 shot.
ink_count() { # picture left top right bottom
    ink_mask "$1" "$(($4 - $2))x$(($5 - $3))+$2+$3" "$TEST_ARTIFACTS/ink.png"
    /usr/bin/convert "$TEST_ARTIFACTS/ink.png" -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Wine keeps every font it once found in the prefix's registry and loads it from there: the
# fonts whose files match the pattern are forgotten (with the session stopped, so the registry
# files are not rewritten under us).
forget_fonts() { # grep pattern of font file names
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    local reg
    for reg in "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg"; do
        grep -v -E "$1" "$reg" >"$reg.new" && mv "$reg.new" "$reg"
    done
}

# shot_with name fontconfig: the main screen in Simplified Chinese; prints the log's font line.
shot_with() {
    local before
    wineserver -k >/dev/null 2>&1  # the font list is read when the Wine session starts
    before=$({ cat "$(log_file)" 2>/dev/null || true; } | wc -l)
    FONTCONFIG_FILE=$2 shot "$1" "" sc "" || fail "$1: no picture"
    [ -s "$SHOTS_OUT/$1.png" ] || fail "$1: no picture"
    awk -v n="$before" 'NR > n && /  fonts: / { sub(/.*  fonts: /, ""); sub(/\r$/, ""); print; exit }' "$(log_file)"
}

dejavu=/usr/share/fonts/truetype/dejavu
serif=$(fc-list -f '%{file}\n' 'Noto Serif CJK SC:style=Regular' | head -n 1)
[ -n "$serif" ] || fail "no Noto Serif CJK font to test with"

all_fonts=$(shot_with all "${FONTCONFIG_FILE:-/etc/fonts/fonts.conf}")
forget_fonts 'NotoSansCJK|NotoSansMonoCJK'
other_cjk=$(shot_with other-cjk "$(font_set other-cjk "$dejavu/DejaVuSans.ttf" "$dejavu/DejaVuSans-Bold.ttf" "$serif")")
forget_fonts 'CJK'
no_cjk=$(shot_with no-cjk "$(font_set no-cjk "$dejavu/DejaVuSans.ttf" "$dejavu/DejaVuSans-Bold.ttf")")
echo "fonts: all: $all_fonts | other CJK: $other_cjk | no CJK: $no_cjk"
[ "$all_fonts" != "$other_cjk" ] && [ "$other_cjk" != "$no_cjk" ] ||
    fail "the font sets did not reach the program"

# The title (Chinese) and the line under it (Latin capitals) in the header.
title="124 30 644 64"
latin="125 64 725 88"
title_all=$(ink_count "$SHOTS_OUT/all.png" $title)
title_other=$(ink_count "$SHOTS_OUT/other-cjk.png" $title)
latin_none=$(ink_count "$SHOTS_OUT/no-cjk.png" $latin)
latin_all=$(ink_count "$SHOTS_OUT/all.png" $latin)
echo "title ink: all $title_all, other CJK $title_other; Latin ink: all $latin_all, no CJK $latin_none"

[ "$title_all" -gt 500 ] || fail "all fonts: the title has hardly any ink ($title_all)"
# Chinese from a family the design does not name: a CJK family is taken, and the title has
# about as much ink as with the designed font (boxes would be thin outlines, a blank none).
# Each language takes the cut made for its own region.
[ "$other_cjk" = "Noto Serif CJK SC / Noto Serif CJK TC" ] ||
    fail "other CJK: not the Chinese families of the installed font ($other_cjk)"
[ "$title_other" -gt $((title_all / 2)) ] || fail "other CJK: the title is not drawn ($title_other ink pixels)"
# Without any Chinese font the title can only be boxes: with one it must look otherwise.
boxes_apart=$(ORIGIN_X=0 ORIGIN_Y=0 CLIENT_W=1920 CLIENT_H=1080 ink_diff "$SHOTS_OUT/other-cjk.png" "$SHOTS_OUT/no-cjk.png" $title)
[ "${boxes_apart:-0}" -gt 300 ] || fail "other CJK: the title looks like the boxes drawn without a Chinese font"
# No Chinese font at all: some family is named and the Latin line is still there.
[ -n "$no_cjk" ] && [ "$no_cjk" != " / " ] || fail "no CJK: no family named"
[ "$latin_none" -gt $((latin_all / 2)) ] || fail "no CJK: the Latin line is not drawn ($latin_none ink pixels)"
echo "texts readable with missing fonts"
