#!/usr/bin/env bash
# The header bar: full screen by its button and by F11, and back; the language
# switch changes the title and the texts; the sound button toggles its icon both ways (the mute
# target is kept without a sound device).
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_header
root=$(test_root)
make_steam_world "$root"
make_installer_folder "$root/installer" 1

start_app "$INSTALLER_EXE" --silent --lang sc
wid=$(wait_window 60) || fail "no window"
wait_log '  locate: ' 30 || fail "no detection"
sleep 7
client_geometry
wait_still "$wid" "$TEST_ARTIFACTS/windowed.png" || fail "main screen did not settle"
windowed=$(wine "$HWIN" rect | tr -d '\r')

screen_rect() { wine "$HWIN" rect | tr -d '\r' | awk '{ print $5, $6, $7, $8 }'; }
is_fullscreen() { [ "$(screen_rect)" = "0 0 1920 1200" ]; }
wait_fullscreen() { for _ in $(seq 30); do is_fullscreen && return 0; sleep 0.1; done; return 1; }
wait_windowed() {
    for _ in $(seq 30); do [ "$(wine "$HWIN" rect | tr -d '\r')" = "$windowed" ] && return 0; sleep 0.1; done
    return 1
}

click_canvas 1844 60
wait_fullscreen || fail "header button: not full screen ($(screen_rect))"
sleep 1
client_geometry
screenshot "$wid" "$TEST_ARTIFACTS/fullscreen.png"
click_canvas 1844 60
wait_windowed || fail "header button: windowed placement not restored ($(wine "$HWIN" rect))"

sleep 0.5; xdotool key --window "$wid" F11
wait_fullscreen || fail "F11: not full screen"
sleep 0.5; xdotool key --window "$wid" F11
wait_windowed || fail "F11: not restored"
client_geometry

# Language: the title and the texts follow. The texts are compared in two pictures of the same
# placement, each taken once the cards' ink holds still (two pictures a second apart agree but
# for what the fish hide, under 200 pixels here); the switch moves about 1800 ink pixels at
# 1758 x 988.
settled_picture() { # name
    screenshot "$wid" "$TEST_ARTIFACTS/$1.png"
    for _ in $(seq 10); do
        sleep 1
        screenshot "$wid" "$TEST_ARTIFACTS/$1-next.png"
        [ "$(ink_diff "$TEST_ARTIFACTS/$1.png" "$TEST_ARTIFACTS/$1-next.png" 48 740 1872 1040)" -lt 400 ] && return 0
        mv "$TEST_ARTIFACTS/$1-next.png" "$TEST_ARTIFACTS/$1.png"
    done
    return 1
}
# Drawing can lag well behind the title on a busy machine: the frame that shows the chosen half
# of the switch lit also shows the texts of that language.
switch_drawn() { # canvas x y of the half that must be lit
    local x y c
    read -r x y < <(canvas_to_screen "$1" "$2")
    for _ in $(seq 60); do
        c=$(/usr/bin/import -window "$wid" -crop "1x1+$((x - ORIGIN_X))+$((y - ORIGIN_Y))" +repage -depth 8 txt:- \
            2>/dev/null | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#')
        near_colour "$c" FCE8E8 && return 0
        sleep 0.5
    done
    return 1
}
switch_drawn 1555 50 || fail "Simplified is not drawn chosen"
settled_picture simplified || fail "the texts did not settle before the switch"
click_canvas 1681 60
tc_title='【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）'
for _ in $(seq 40); do [ "$(wine "$HWIN" title | tr -d '\r')" = "$tc_title" ] && break; sleep 0.25; done
[ "$(wine "$HWIN" title | tr -d '\r')" = "$tc_title" ] || fail "title did not switch"
switch_drawn 1652 50 || fail "the switch to Traditional was not drawn"
settled_picture traditional || fail "the texts did not settle after the switch"
changed=$(ink_diff "$TEST_ARTIFACTS/simplified.png" "$TEST_ARTIFACTS/traditional.png" 48 740 1872 1040)
[ "${changed:-0}" -gt 900 ] || fail "texts did not change with the language ($changed ink pixels)"

[ "$(sound_icon)" = audible ] || fail "sound icon not audible at the start"
toggle_sound muted || { screenshot "$wid" "$TEST_ARTIFACTS/not-muted.png"; fail "sound button did not mute"; }
toggle_sound audible || { screenshot "$wid" "$TEST_ARTIFACTS/not-audible.png"; fail "sound button did not unmute"; }

wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
echo "header road ok"
