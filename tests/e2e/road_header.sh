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

# Language: the title and the texts follow.
click_canvas 1681 60
sleep 1
[ "$(wine "$HWIN" title | tr -d '\r')" = '【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）' ] || fail "title did not switch"
wait_still "$wid" "$TEST_ARTIFACTS/traditional.png" || fail "did not settle after the switch"
changed=$(region_diff "$TEST_ARTIFACTS/windowed.png" "$TEST_ARTIFACTS/traditional.png" 48 740 1872 1040)
[ "${changed:-0}" -gt 500 ] || fail "texts did not change with the language ($changed pixels)"

[ "$(sound_icon)" = audible ] || fail "sound icon not audible at the start"
toggle_sound muted || { screenshot "$wid" "$TEST_ARTIFACTS/not-muted.png"; fail "sound button did not mute"; }
toggle_sound audible || { screenshot "$wid" "$TEST_ARTIFACTS/not-audible.png"; fail "sound button did not unmute"; }

wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
echo "header road ok"
