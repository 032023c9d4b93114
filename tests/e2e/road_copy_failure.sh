#!/usr/bin/env bash
# A copy that fails: another program keeps the game's old patch1.xp3 open without sharing, so
# the install stops before it replaces anything, with the "in use" error sheet: the archive
# written before it is not moved in either, and both old archives are untouched. Back returns to the main screen (Install works
# again at once); once the file is free, Retry runs the install again and it succeeds.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_copy_failure

make_steam_world "$WINEPREFIX/drive_c/roads"
make_installer_folder "$WINEPREFIX/drive_c/roads/Setup" 2 3
head -c 1500000 /dev/urandom > "$GAME_DIR/patch1.xp3"
old_patch=$(md5sum < "$GAME_DIR/patch1.xp3")
old_data=$(md5sum < "$GAME_DIR/data.xp3")

hold_file "$GAME_DIR/patch1.xp3" || fail "could not hold the game's patch1.xp3"

start_road_app "$INSTALLER_EXE" --silent --lang sc
wid=$(main_window "$TITLE_SC") || fail "no window"
wait_log '  locate: D:\\steamapps\\common\\纸灯笼与白猫 via ' 30 || fail "game not found"
skip_intro "$wid"

# expect_failure <number of install lines before>
expect_failure() {
    wait_log_count '  install -> ' "$1" 20 || { screenshot "$wid" "$TEST_ARTIFACTS/no-install.png"; fail "install did not start"; }
    wait_log_count '  install failed: errInUse #(5|32)' "$failures" 30 || fail "no in-use failure"
    wait_log_count '  error sheet: errInUse #(5|32)' "$failures" 10 || fail "no in-use error sheet"
    failures=$((failures + 1))
    grep -aq '  installed ' "$(log_file)" && fail "an archive was installed: $(grep -a '  installed ' "$(log_file)")"
    [ "$(md5sum < "$GAME_DIR/data.xp3")" = "$old_data" ] || fail "the old data.xp3 was changed"
    [ "$(md5sum < "$GAME_DIR/patch1.xp3")" = "$old_patch" ] || fail "the old patch1.xp3 was changed"
    ls "$GAME_DIR" | grep -q hgtmp && fail "a temporary file was left behind"
    wait_sheet $ERROR_SHEET || fail "error sheet not drawn"
    screenshot "$wid" "$TEST_ARTIFACTS/error-sheet-$failures.png"
    check_error_sheet "$TEST_ARTIFACTS/error-sheet-$failures.png"
}

# The error form of the sheet: its red title and the red badge with the exclamation mark
# (the folder questions show an amber badge instead).
check_error_sheet() { # png
    local x y colour X Y
    read -r x y < <(sheet_to_screen $ERROR_SHEET 67 190)
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    colour=$(/usr/bin/convert "$1" -format "%[hex:u.p{$((x - X)),$((y - Y))}]" info: 2>/dev/null)
    case "$colour" in E85050*|e85050*) ;; *) fail "error badge colour is #$colour, expected #E85050" ;; esac
}

failures=0
click_install
expect_failure 0

# Back closes the sheet: the next click on Install starts an install instead of closing it.
click_error_right
wait_main_screen || fail "Back did not return to the main screen"
click_install
expect_failure 1

# Retry with the file released runs the install again, to its end.
release_file
click_error_left
wait_log_count '  install -> ' 2 20 || fail "retry did not install again"
wait_log '  install ok in ' 30 || fail "retry did not succeed"
cmp -s "$INSTALLER_DIR/patch1.xp3" "$GAME_DIR/patch1.xp3" || fail "patch1.xp3 not installed by the retry"
[ "$old_data" != "$(md5sum < "$GAME_DIR/data.xp3")" ] || fail "data.xp3 never replaced"

# Until the done sheet is up the install still counts as running, and closing would ask.
wait_sheet $DONE_SHEET || fail "done sheet not shown after the retry"
wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
echo "copy failure ok"
