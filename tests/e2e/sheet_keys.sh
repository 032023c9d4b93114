#!/usr/bin/env bash
# The sheets from the keyboard, in the real window. Started without --lang, the language sheet
# opens after the intro: Enter with no card focused does nothing, Tab focuses Simplified, Tab
# again Traditional, Left and Right move the focus, Enter chooses Traditional (title and sheet
# follow). After an install the done sheet ignores Space, and Enter launches the game through
# Steam and the window closes by itself.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix sheet_keys

TITLE_BOTH='HALDEN GAMES  ·  纸灯笼与白猫 / 紙燈籠與白貓'
LANGUAGE_SHEET="860 432"
# Points on the check badges the focused card carries, above their tick, in panel units
# (Simplified, Traditional).
BADGE_SC="388 138"
BADGE_TC="796 138"

register_url_handler steam
make_steam_world "$WINEPREFIX/drive_c/roads"
make_installer_folder "$WINEPREFIX/drive_c/roads/Setup" 2 3

# Colour (RRGGBB) of the screen at a point of a sheet panel; needs client_geometry.
sheet_pixel() { # pw ph x y
    local x y
    read -r x y < <(sheet_to_screen "$@")
    /usr/bin/import -window root -crop "1x1+$x+$y" +repage -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#'
}
# Which card wears the focus badge: sc, tc, none, or both (never right).
language_focus() {
    local sc tc
    near_colour "$(sheet_pixel $LANGUAGE_SHEET $BADGE_SC)" E85050 && sc=1 || sc=0
    near_colour "$(sheet_pixel $LANGUAGE_SHEET $BADGE_TC)" E85050 && tc=1 || tc=0
    case "$sc$tc" in 00) echo none ;; 10) echo sc ;; 01) echo tc ;; *) echo both ;; esac
}
# Waits until the focus shows on the expected card (the key is read between frames).
expect_focus() { # none|sc|tc what
    for _ in $(seq 50); do [ "$(language_focus)" = "$1" ] && return 0; sleep 0.2; done
    screenshot "$wid" "$TEST_ARTIFACTS/focus-$2.png"
    fail "$2: focus on $(language_focus), expected $1"
}
key() { xdotool key --window "$wid" "$@" 2>/dev/null; }
window_title() { wine "$HWIN" title | tr -d '\r'; }
expect_title() { # title what
    for _ in $(seq 50); do [ "$(window_title)" = "$1" ] && return 0; sleep 0.2; done
    fail "$2: title '$(window_title)'"
}

# Without --lang: Esc ends the intro and the language sheet asks. The pointer stays off the
# cards, so that no hover lifts them.
start_road_app "$INSTALLER_EXE" --silent
wid=$(main_window "$TITLE_BOTH") || fail "no window with the two-language title"
wait_log '  render target' 60 || fail "nothing drawn"
client_geometry
xdotool mousemove "$ORIGIN_X" "$ORIGIN_Y"
sleep 0.5
key Escape
wait_sheet $LANGUAGE_SHEET 30 || { screenshot "$wid" "$TEST_ARTIFACTS/no-language-sheet.png"; fail "language sheet not shown"; }
expect_focus none "sheet opened"
wait_log '  locate: D:\\steamapps\\common\\纸灯笼与白猫 via ' 30 || fail "game not found"

# Enter with no focused card: nothing is chosen. The Tabs after it show the keys do arrive.
key Return
sleep 1.5
[ "$(window_title)" = "$TITLE_BOTH" ] || fail "Enter with no focus changed the title to '$(window_title)'"
wait_sheet $LANGUAGE_SHEET 2 || fail "Enter with no focus closed the language sheet"
screenshot "$wid" "$TEST_ARTIFACTS/language-after-enter.png"
expect_focus none "Enter with no focus"

key Tab
expect_focus sc "Tab from no focus"
key Tab
expect_focus tc "Tab again"
key Left
expect_focus sc "Left"
key Right
expect_focus tc "Right"
key Return
expect_title "$TITLE_TC" "Enter on Traditional"
wait_main_screen 30 || { screenshot "$wid" "$TEST_ARTIFACTS/no-main-screen.png"; fail "language sheet did not give way to the main screen"; }
screenshot "$wid" "$TEST_ARTIFACTS/main-tc.png"
near_colour "$(sheet_pixel $LANGUAGE_SHEET 160 10)" F7F7FA && fail "language sheet still drawn after the choice"
[ "$(language_focus)" = none ] || fail "a focused language card is still drawn after the choice"

# Install; the done sheet ignores Space, and Enter launches through Steam.
click_install
wait_log '  install ok in ' 60 || { screenshot "$wid" "$TEST_ARTIFACTS/no-install.png"; fail "install did not succeed"; }
wait_sheet $DONE_SHEET || { screenshot "$wid" "$TEST_ARTIFACTS/no-done-sheet.png"; fail "done sheet not shown"; }
key space
sleep 1.5
[ -s "$(url_log)" ] && fail "Space on the done sheet opened $(cat "$(url_log)")"
wait_sheet $DONE_SHEET 2 || { screenshot "$wid" "$TEST_ARTIFACTS/after-space.png"; fail "Space closed the done sheet"; }
screenshot "$wid" "$TEST_ARTIFACTS/done.png"
key Return
wait_exit "$APP_PID" 30 || { screenshot "$wid" "$TEST_ARTIFACTS/after-enter.png"; fail "window did not close after Enter on the done sheet"; }
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
[ "$(cat "$(url_log)" 2>/dev/null)" = 'steam://rungameid/2468013' ] ||
    fail "steam handler got '$(cat "$(url_log)" 2>/dev/null)'"

echo "sheet keys ok"
