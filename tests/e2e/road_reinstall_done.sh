#!/usr/bin/env bash
# Reinstall over a game that already has the patch, with SHA256SUMS beside the installer. With
# every archive current nothing is written, and the done sheet says the patch was already up to
# date; with the game's data.xp3 damaged (its own size, one byte changed) only that archive is
# written, and the done sheet names it as repaired. The log says which. Each sheet as the window
# draws it is the one screenshot mode draws for that state (whose reference pictures are looked
# at), compared in its title and message rows; the two sheets are in the two languages.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_reinstall_done
root=$(test_root)

make_steam_world "$root"
make_installer_folder "$root/Setup" 3 1
cp "$VELNARI_EXE" "$INSTALLER_EXE"
(cd "$INSTALLER_DIR" && sha256sum VelnariPatchSetup.exe data.xp3 patch1.xp3) > "$INSTALLER_DIR/SHA256SUMS"
game_win='D:\steamapps\common\纸灯笼与白猫'

# The patch as installed before: both archives as the patch has them.
install_patch_copies() {
    cp "$INSTALLER_DIR/data.xp3" "$INSTALLER_DIR/patch1.xp3" "$GAME_DIR/"
    touch -d '2001-01-01 00:00' "$GAME_DIR/data.xp3" "$GAME_DIR/patch1.xp3"
}
stamp() { stat -c '%i %Y' "$1"; }

# Text ink of the done sheet's title and message rows in two pictures of the client area.
sheet_rows_diff() { # a.png b.png
    local l t r b geometry total=0 n row
    for row in "94 0 694 84" "146 124 686 158"; do
        read -r rl rt rr rb <<<"$row"
        read -r l t < <(sheet_to_screen $DONE_SHEET "$rl" "$rt")
        read -r r b < <(sheet_to_screen $DONE_SHEET "$rr" "$rb")
        geometry="$((r - l))x$((b - t))+$((l - ORIGIN_X))+$((t - ORIGIN_Y))"
        ink_mask "$1" "$geometry" "$TEST_ARTIFACTS/ink-a.png"
        ink_mask "$2" "$geometry" "$TEST_ARTIFACTS/ink-b.png"
        n=$(/usr/bin/compare -metric AE "$TEST_ARTIFACTS/ink-a.png" "$TEST_ARTIFACTS/ink-b.png" null: 2>&1 |
            awk '{ print int($1) }')
        total=$((total + ${n:-100000}))
    done
    echo "$total"
}

# Screenshot mode's picture of a state, at the size of the window's client area (Wine may give it
# a few pixels more than asked), with the road's game folder.
state_picture() { # state lang out.png
    wine "$INSTALLER_EXE" --shot "$(winpath "$3")" --state "$1" --lang "$2" --size "${CLIENT_W}x${CLIENT_H}" \
        --dir "$game_win" \
        >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 || fail "no picture of the state $1"
}

# Reinstall through the window in a language; ends with the done sheet drawn and pictured.
reinstall() { # name lang title
    local before ended
    before=$(cat "$(log_file)" 2>/dev/null | wc -l)
    ended=$(log_count '  install ok in ')
    start_road_app "$INSTALLER_EXE" --silent --lang "$2"
    wid=$(main_window "$3") || fail "$1: no window"
    wait_log '  locate: D:\\steamapps\\common\\纸灯笼与白猫 via ' 30 || fail "$1: game not found"
    skip_intro "$wid"
    click_install
    wait_log_count '  install ok in ' "$ended" 60 || fail "$1: the reinstall did not end"
    wait_sheet $DONE_SHEET 20 || { screenshot "$wid" "$TEST_ARTIFACTS/$1-no-sheet.png"; fail "$1: no done sheet"; }
    xdotool mousemove "$ORIGIN_X" "$ORIGIN_Y"
    # The client area alone, as screenshot mode draws it: a picture of the X window also holds
    # the frame Wine draws around it.
    sleep 1
    /usr/bin/import -window root -crop "${CLIENT_W}x${CLIENT_H}+${ORIGIN_X}+${ORIGIN_Y}" +repage "$TEST_ARTIFACTS/$1.png"
    SINCE=$before
}
since() { tail -n +"$((SINCE + 1))" "$(log_file)"; }

leave() { # name
    click_sheet $DONE_SHEET $SHEET_RIGHT_BUTTON "$(sheet_button_y $DONE_SHEET)"
    wait_exit "$APP_PID" 30 || fail "$1: Exit did not close the program"
}

# The window's sheet is the state's picture, and not the plain done sheet's.
same_sheet() { # name state lang
    state_picture "$2" "$3" "$TEST_ARTIFACTS/$1-state.png"
    state_picture done "$3" "$TEST_ARTIFACTS/$1-written.png"
    local same other
    same=$(sheet_rows_diff "$TEST_ARTIFACTS/$1.png" "$TEST_ARTIFACTS/$1-state.png")
    other=$(sheet_rows_diff "$TEST_ARTIFACTS/$1.png" "$TEST_ARTIFACTS/$1-written.png")
    echo "$1: $same ink pixels differ from the $2 sheet, $other from the written one"
    [ "$same" -le 10 ] || fail "$1: the done sheet is not the $2 sheet ($same pixels differ)"
    [ "$other" -ge 100 ] || fail "$1: the done sheet reads like the written one ($other pixels differ)"
}

# --- Nothing to do: every archive current, nothing written ---
install_patch_copies
data_before=$(stamp "$GAME_DIR/data.xp3")
patch_before=$(stamp "$GAME_DIR/patch1.xp3")
reinstall current sc "$TITLE_SC"
since | grep -aqF '  done: up to date, nothing written; current data.xp3, patch1.xp3' ||
    fail "current: the log does not say nothing was written"
since | grep -aqE '  (installed|rebuilt|damaged) ' && fail "current: an archive was written: $(since | grep -aE '  (installed|damaged) ')"
[ "$(stamp "$GAME_DIR/data.xp3")" = "$data_before" ] || fail "current: data.xp3 was rewritten"
[ "$(stamp "$GAME_DIR/patch1.xp3")" = "$patch_before" ] || fail "current: patch1.xp3 was rewritten"
same_sheet current donecurrent sc
leave current

# --- One archive damaged: the same size, one byte changed in the middle ---
install_patch_copies
middle=$((1500000))
byte=$(od -An -tu1 -j "$middle" -N1 "$GAME_DIR/data.xp3" | tr -d ' ')
printf "\\x$(printf %02x $(((byte + 1) % 256)))" | dd of="$GAME_DIR/data.xp3" bs=1 seek="$middle" conv=notrunc status=none
cmp -s "$GAME_DIR/data.xp3" "$INSTALLER_DIR/data.xp3" && fail "repaired: the byte was not changed"
patch_before=$(stamp "$GAME_DIR/patch1.xp3")
reinstall repaired tc "$TITLE_TC"
for line in '  verdict data.xp3: whole (was damaged)' '  verdict patch1.xp3: current' '  installed data.xp3' \
    '  done: repaired data.xp3; current patch1.xp3'; do
    since | grep -aqF -- "$line" || fail "repaired: no '$line' in the log"
done
since | grep -aqF '  installed patch1.xp3' && fail "repaired: the current patch1.xp3 was written again"
cmp -s "$GAME_DIR/data.xp3" "$INSTALLER_DIR/data.xp3" || fail "repaired: data.xp3 is still damaged"
[ "$(stamp "$GAME_DIR/patch1.xp3")" = "$patch_before" ] || fail "repaired: patch1.xp3 was rewritten"
same_sheet repaired donerepaired tc
leave repaired
echo "reinstall sheets ok"
