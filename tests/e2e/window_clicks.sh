#!/usr/bin/env bash
# Clicks through the hit regions of the real window: a press on the intro skips it, a press on
# one language card released on the other chooses nothing, a press dragged off the card and
# back still chooses it.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix window_clicks

sc='【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）'
both='HALDEN GAMES  ·  纸灯笼与白猫 / 紙燈籠與白貓'
title() { wine "$HWIN" title | tr -d '\r'; }

start_app "$VELNARI_EXE" --silent --size 1280x720
wid=$(wait_window 60) || fail "no window"
wait_log '  render target: ' 30 || fail "no render target"
client_geometry
[ "$(title)" = "$both" ] || fail "title before the choice: $(title)"

# The intro takes the press; the language sheet (860 x 432) opens over the main screen. Frames
# are slow under load: wait until the picture has left the intro's white veil, so that the
# cards really take the presses below.
click_canvas 960 540
for _ in $(seq 40); do
    sleep 0.5
    screenshot "$wid" "$TEST_ARTIFACTS/language-sheet.png"
    awk -v m="$(/usr/bin/convert "$TEST_ARTIFACTS/language-sheet.png" -colorspace gray -format '%[fx:mean]' info:)" \
        'BEGIN { exit !(m > 0.5 && m < 0.95) }' && break
done
sleep 1
screenshot "$wid" "$TEST_ARTIFACTS/language-sheet.png"

# Press on the Simplified card, release on the Traditional one: nothing is chosen.
read -r sx sy < <(sheet_to_screen 860 432 226 236)
read -r tx ty < <(sheet_to_screen 860 432 634 236)
xdotool mousemove "$sx" "$sy" sleep 0.3 mousedown 1 sleep 0.3 mousemove "$tx" "$ty" sleep 0.3 mouseup 1
sleep 1
[ "$(title)" = "$both" ] || fail "a press moved to another card chose a language: $(title)"

# Press on Simplified, drag outside the window and back, release: it is chosen.
xdotool mousemove "$sx" "$sy" sleep 0.3 mousedown 1 sleep 0.3 mousemove 5 5 sleep 0.3 \
    mousemove "$sx" "$sy" sleep 0.3 mouseup 1
for _ in $(seq 50); do [ "$(title)" = "$sc" ] && break; sleep 0.1; done
[ "$(title)" = "$sc" ] || fail "dragging off and back onto the card did not choose it: $(title)"
sleep 2
screenshot "$wid" "$TEST_ARTIFACTS/chosen.png"

wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "window clicks ok"
