# The folder-dialog roads. No Steam: detection finds nothing, so every folder in use comes from
# the dialog; each choice is proven by where the next install goes. Source after driving.sh.

# Makes the folders (a library with the game inside, a game folder of its own, an empty folder)
# and the installer, starts it and waits for the main screen; sets wid.
start_pick_road() {
    root="$WINEPREFIX/drive_c/roads"
    library="$root/Library"
    found="$library/steamapps/common/纸灯笼与白猫"
    game="$root/Games/Velnari"
    empty="$root/Empty"
    mkdir -p "$found" "$game" "$empty"
    cp "$HWIN" "$found/Velnari.exe"
    cp "$HWIN" "$game/Velnari.exe"
    make_installer_folder "$root/Setup" 1
    start_road_app "$INSTALLER_EXE" --silent --lang sc
    wid=$(main_window "$TITLE_SC") || fail "no window"
    wait_log '  locate:  via ' 30 || fail "detection did not finish empty-handed"
    skip_intro "$wid"
}

PICK_TITLE='请选择《纸灯笼与白猫》的游戏安装目录'

# pick <windows path or empty for cancel>: opens the dialog from the folder button.
pick() {
    click_folder_button
    local dialog
    dialog=$(wait_dialog "$PICK_TITLE" "$wid" 60) || { screenshot "$wid" "$TEST_ARTIFACTS/no-dialog.png"; fail "no folder dialog"; }
    if [ -n "$1" ]; then dialog_pick "$dialog" "$1"; else dialog_cancel "$dialog"; fi
    wait_dialog_gone "$PICK_TITLE" "$wid" 60 || fail "folder dialog did not close"
}

# install_into <unix folder>: Install, then the done sheet is closed again.
install_into() {
    local before
    before=$(log_count '  install -> ')
    click_install
    wait_log_count '  install -> ' "$before" 20 || { screenshot "$wid" "$TEST_ARTIFACTS/no-install.png"; fail "install did not start"; }
    grep -a '  install -> ' "$(log_file)" | tail -n 1 | grep -aqF "install -> $(winpath_c "$1") (" ||
        fail "install went to the wrong folder, expected $(winpath_c "$1")"
    wait_log_count '  install ok in ' "$before" 20 || fail "install did not finish"
    close_done_sheet
    cmp -s "$INSTALLER_DIR/data.xp3" "$1/data.xp3" || fail "archive not installed into $1"
}

# Windows path of a folder on drive C: of the prefix.
winpath_c() { echo "C:${1#"$WINEPREFIX/drive_c"}" | sed 's|/|\\|g'; }

end_pick_road() {
    wine "$HWIN" close
    wait_exit "$APP_PID" 20 || fail "window did not close"
}
