#!/usr/bin/env bash
# Picking a folder with the shell's folder dialog, for every outcome: cancel changes nothing; a
# library folder offers the game folder found inside and "use it" takes that folder; an empty
# folder is refused and "install anyway" forces it; the game folder itself is taken at once.
# Each choice is proven by where the next install goes.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_pick_folder

# No Steam: detection finds nothing, so every folder in use comes from the dialog.
root="$WINEPREFIX/drive_c/roads"
library="$root/Library"
found="$library/steamapps/common/纸灯笼与白猫"
game="$root/Games/Velnari"
empty="$root/Empty"
mkdir -p "$found" "$game" "$empty"
cp "$HWIN" "$found/Velnari.exe"
cp "$HWIN" "$game/Velnari.exe"
make_installer_folder "$root/Setup" 1
title=$(printf '请选择《纸灯笼与白猫》的游戏安装目录')

start_road_app "$INSTALLER_EXE" --silent --lang sc
wid=$(main_window "$TITLE_SC") || fail "no window"
wait_log '  locate:  via ' 30 || fail "detection did not finish empty-handed"
skip_intro "$wid"

# pick <windows path or empty for cancel>: opens the dialog from the folder button.
pick() {
    click_folder_button
    local dialog
    dialog=$(wait_dialog "$title" "$wid" 60) || { screenshot "$wid" "$TEST_ARTIFACTS/no-dialog.png"; fail "no folder dialog"; }
    if [ -n "$1" ]; then dialog_pick "$dialog" "$1"; else dialog_cancel "$dialog"; fi
    wait_dialog_gone "$title" "$wid" 60 || fail "folder dialog did not close"
}
# install_into <unix folder>: Install, then the done sheet is closed again.
install_into() {
    local before
    before=$(log_count '  install -> ')
    click_install
    wait_log_count '  install -> ' "$before" 20 || { screenshot "$wid" "$TEST_ARTIFACTS/no-install.png"; fail "install did not start"; }
    grep -a '  install -> ' "$(log_file)" | tail -n 1 | grep -aqF "install -> $(winpath_c "$1") (" ||
        fail "install went to the wrong folder, expected $(winpath_c "$1")"
    wait_log_count '  install ok in ' "$((before))" 20 || fail "install did not finish"
    close_done_sheet
    cmp -s "$INSTALLER_DIR/data.xp3" "$1/data.xp3" || fail "archive not installed into $1"
}
# Windows path of a folder on drive C: of the prefix.
winpath_c() { echo "C:${1#"$WINEPREFIX/drive_c"}" | sed 's|/|\\|g'; }

# Cancel: no pick is logged and no sheet opens.
pick ""
wait_main_screen || fail "main screen not back after cancel"
[ "$(log_count '  picked: ')" -eq 0 ] || fail "a cancelled dialog picked a folder"
[ "$(log_count '  error sheet: ')" -eq 0 ] || fail "a cancelled dialog opened a sheet"

# A library folder: the game folder inside is offered, and taken.
pick "$(winpath_c "$library")"
wait_log "  picked: C:\\\\roads\\\\Library -> C:\\\\roads\\\\Library\\\\steamapps\\\\common\\\\纸灯笼与白猫\\s*$" 10 ||
    fail "library pick not logged"
wait_log '  error sheet: errPickedFound C:\\roads\\Library' 5 || fail "no errPickedFound sheet"
click_error_left
wait_main_screen || fail "main screen not back after useFound"
install_into "$found"

# An empty folder: refused, then forced.
pick "$(winpath_c "$empty")"
wait_log '  picked: C:\\roads\\Empty -> \(not a game folder\)' 10 || fail "empty pick not logged"
wait_log '  error sheet: errPicked C:\\roads\\Empty' 5 || fail "no errPicked sheet"
click_error_right
wait_log '  forced target: C:\\roads\\Empty' 10 || fail "empty folder not forced"
wait_main_screen || fail "main screen not back after forceAnyway"
install_into "$empty"

# The game folder itself: accepted without a question.
sheets=$(log_count '  error sheet: ')
pick "$(winpath_c "$game")"
wait_log '  picked: C:\\roads\\Games\\Velnari -> C:\\roads\\Games\\Velnari\s*$' 10 || fail "game pick not logged"
wait_main_screen || fail "main screen not back after the game folder pick"
[ "$(log_count '  error sheet: ')" -eq "$sheets" ] || fail "the game folder was questioned"
install_into "$game"

wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
echo "pick folder ok"
