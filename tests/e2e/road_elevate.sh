#!/usr/bin/env bash
# A game folder the user may not write: Install restarts the installer "as administrator" with
# the folder, the language in use and the mute state on its command line; the new instance
# skips the intro and installs at once, and the first one closes about 0.35 s later. The mute
# state travels as --mute after the header's sound button has been toggled.
# The folder is made immutable (root ignores plain permissions) and opened up again the moment
# the relaunch is logged, standing in for the rights the elevated instance would have.
set -uo pipefail
# Only root may make a folder immutable; ctest counts 77 as skipped.
[ "$(id -u)" -eq 0 ] || { echo "needs root to protect the game folder: skipped"; exit 77; }
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_elevate

make_steam_world "$WINEPREFIX/drive_c/roads"
make_installer_folder "$WINEPREFIX/drive_c/roads/Setup" 2 1
trap 'rc=$?; chattr -i "$GAME_DIR" 2>/dev/null; (exit $rc); harness_finish' EXIT
game_win='D:\steamapps\common\纸灯笼与白猫'

# elevate_once <language> <mute: yes|no>
elevate_once() {
    local lang=$1 mute=$2
    local starts elevates exits installs oks locates
    starts=$(log_count '  start ')
    local located='  locate: D:\\steamapps\\common\\纸灯笼与白猫 via '
    locates=$(log_count "$located")
    elevates=$(log_count '  elevate: ')
    exits=$(log_count '  exit')
    installs=$(log_count '  install -> ')
    oks=$(log_count '  install ok in ')
    chattr +i "$GAME_DIR" || fail "cannot make the game folder immutable"

    start_road_app "$INSTALLER_EXE" --silent --lang "$lang"
    local wid
    local title=$TITLE_SC
    [ "$lang" = tc ] && title=$TITLE_TC
    wid=$(main_window "$title") || fail "no window"
    wait_log_count "$located" "$locates" 30 || fail "game not found"
    skip_intro "$wid"
    # The sound button toggles both ways, its icon following; it is left muted.
    if [ "$mute" = yes ]; then
        [ "$(sound_icon)" = audible ] || fail "sound icon not audible at the start"
        toggle_sound muted || { screenshot "$wid" "$TEST_ARTIFACTS/not-muted.png"; fail "sound button did not mute"; }
        toggle_sound audible || { screenshot "$wid" "$TEST_ARTIFACTS/not-audible.png"; fail "sound button did not unmute"; }
        toggle_sound muted || { screenshot "$wid" "$TEST_ARTIFACTS/not-muted-again.png"; fail "sound button did not mute again"; }
    fi
    screenshot "$wid" "$TEST_ARTIFACTS/before-install-$lang.png"
    click_install

    # The relaunch is logged before the shell starts the new instance: open the folder now.
    local waited=0
    until [ "$(log_count '  elevate: ')" -gt "$elevates" ]; do
        sleep 0.02
        waited=$((waited + 1))
        [ "$waited" -lt 1000 ] || { screenshot "$wid" "$TEST_ARTIFACTS/no-elevate-$lang.png"; fail "no relaunch"; }
    done
    chattr -i "$GAME_DIR"

    local expected="--elevated --lang $lang --dir \"$game_win\""
    [ "$mute" = yes ] && expected="$expected --mute"
    local line
    line=$(grep -a '  elevate: ' "$(log_file)" | tail -n 1 | tr -d '\r')
    [ "${line#*  elevate: }" = "$expected" ] || fail "relaunch parameters '${line#*  elevate: }', expected '$expected'"

    # The first instance closes on its own, about 0.35 s after the relaunch.
    wait_exit "$APP_PID" 15 || fail "first instance did not close"
    local t_elevate t_exit
    t_elevate=$(grep -a '  elevate: ' "$(log_file)" | tail -n 1 | cut -c1-12)
    t_exit=$(grep -a '  exit' "$(log_file)" | sed -n "$((exits + 1))p" | cut -c1-12)
    [ -n "$t_exit" ] || fail "first instance logged no exit"
    local delay
    delay=$(awk -v a="$t_elevate" -v b="$t_exit" 'BEGIN {
        split(a, x, "[:.]"); split(b, y, "[:.]")
        printf "%.3f", (y[1] - x[1]) * 3600 + (y[2] - x[2]) * 60 + (y[3] - x[3]) + (y[4] - x[4]) / 1000 }')
    echo "first instance closed $delay s after the relaunch"
    awk -v d="$delay" 'BEGIN { exit !(d >= 0.33 && d < 20) }' || fail "first instance closed after $delay s"

    # The second instance: its own start line with the parameters, no intro, the install at once.
    wait_log_count '  start ' "$((starts + 1))" 10 || fail "no second start"
    grep -a '  start ' "$(log_file)" | tail -n 1 | grep -aqF -- "$expected" || fail "second instance started without the parameters"
    wait_log_count '  install -> ' "$installs" 20 || fail "second instance did not install"
    grep -a '  install -> ' "$(log_file)" | tail -n 1 | grep -aqF "install -> $game_win (" || fail "installed elsewhere"
    wait_log_count '  install ok in ' "$oks" 30 || fail "second install did not finish"
    grep -aq '  error sheet: errAccess' "$(log_file)" && fail "elevated instance could not write"
    cmp -s "$INSTALLER_DIR/data.xp3" "$GAME_DIR/data.xp3" || fail "data.xp3 not installed"
    cmp -s "$INSTALLER_DIR/patch1.xp3" "$GAME_DIR/patch1.xp3" || fail "patch1.xp3 not installed"

    # Closing is only plain once the done sheet is up (before, the install still counts as
    # running and the program would ask).
    local wid2
    wid2=$(main_window "$title" 10) || fail "no window of the second instance"
    client_geometry
    wait_sheet $DONE_SHEET 30 || { screenshot "$wid2" "$TEST_ARTIFACTS/no-done-$lang.png"; fail "no done sheet"; }
    screenshot "$wid2" "$TEST_ARTIFACTS/elevated-$lang.png"
    wine "$HWIN" close
    wait_log_count '  exit' "$((exits + 1))" 20 || fail "second instance did not close"
}

elevate_once tc no
# Muted with the header button, in the other language; the game folder now holds the patch.
rm -f "$GAME_DIR/patch1.xp3"
elevate_once sc yes
echo "elevate ok"
