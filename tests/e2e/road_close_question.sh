#!/usr/bin/env bash
# Closing the window during an install on a slow disk. The question does not stop the window: the
# install panel moves on behind it. An install that ends while the question is open takes it
# back: the done sheet says the patch is installed, and its buttons do what they say (Exit closes,
# Launch starts the game and the log says what it started). Answered in time, No lets the install
# go on and Yes cancels it: the old archive stays and the window closes once the worker stopped.
# The slow disk is strace holding every write into the archive's temporary file for 10 ms (the
# engine writes 256 KiB a call: about 25 MiB/s at most), so an install takes seconds here.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_close_question
root=$(test_root)

make_steam_world "$root"
make_installer_folder "$root/Setup"
cp "$VELNARI_EXE" "$INSTALLER_EXE"
# A large archive that costs no disk space to read: sparse.
truncate -s 300M "$INSTALLER_DIR/data.xp3"
cp "$GAME_DIR/data.xp3" "$root/old-data.xp3"
old_data=$(md5sum < "$root/old-data.xp3")
new_data=$(md5sum < "$INSTALLER_DIR/data.xp3")
temp="$GAME_DIR/data.xp3.hgtmp"

slow=""
trap 'rc=$?; [ -n "$slow" ] && kill "$slow" 2>/dev/null; (exit $rc); harness_finish' EXIT
# The wineserver runs outside strace, which then follows only the installer's threads; the
# prefix's services come up first, without strace.
wineserver -p
wine "$HWIN" find >/dev/null 2>&1

window_up() { wine "$HWIN" find >/dev/null 2>&1; }
has_line() { grep -aqF -- "$1" "$(log_file)"; }
install_ended() { grep -aqE '  install (ok|failed)' "$(log_file)"; }

# Red pixels of the install panel's ring (its arc and its percentage) in a picture.
ring_red() { # picture
    local l t r b
    read -r l t < <(canvas_to_screen 1160 905)
    read -r r b < <(canvas_to_screen 1280 1020)
    l=$((l - ORIGIN_X)); t=$((t - ORIGIN_Y)); r=$((r - ORIGIN_X)); b=$((b - ORIGIN_Y))
    /usr/bin/convert "$1" -crop "$((r - l))x$((b - t))+$l+$t" +repage -depth 8 txt:- |
        awk -F'[(),:]+' 'NR > 1 && $4 > 180 && $5 < 140 && $6 < 150 { n++ } END { print n + 0 }'
}

# One install from the old game folder, on the slow disk, started by a click; returns once the
# worker has made its temporary file. Sets wid.
start_slow_install() { # name
    rm -f "$(log_file)" "$temp"
    cp "$root/old-data.xp3" "$GAME_DIR/data.xp3"
    strace -f -qq --seccomp-bpf -o /dev/null -P "$temp" -e trace=write,pwrite64 \
        -e inject=write,pwrite64:delay_enter=10000 \
        wine "$INSTALLER_EXE" --size "$ROAD_SIZE" --silent --lang sc >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
    slow=$!
    wid=$(main_window "$TITLE_SC") || fail "$1: no window"
    wait_log '  locate: D:\\steamapps\\common\\纸灯笼与白猫 via ' 30 || fail "$1: game not found"
    skip_intro "$wid"
    click_install
    wait_log '  install -> ' 20 || { screenshot "$wid" "$TEST_ARTIFACTS/$1-no-install.png"; fail "$1: install did not start"; }
    for _ in $(seq 300); do [ -e "$temp" ] && return 0; sleep 0.05; done
    fail "$1: no temporary file"
}

# Asks to close the window; sets box to the question's X window.
ask_close() { # name
    wine "$HWIN" close
    box=$(wait_dialog "$TITLE_SC" "$wid" 15) || { screenshot "$wid" "$TEST_ARTIFACTS/$1-no-question.png"; fail "$1: no question on close"; }
    sleep 0.3
    /usr/bin/import -window "$box" "$TEST_ARTIFACTS/$1-question.png" 2>/dev/null
}

# The program has ended by itself: its last line is "exit" and its window is gone.
wait_program_end() { # name
    for _ in $(seq 200); do tail -n 1 "$(log_file)" | grep -aq '  exit' && break; sleep 0.1; done
    tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "$1: the program did not end"
    window_up && fail "$1: the window is still there"
    kill "$slow" 2>/dev/null
    wait "$slow" 2>/dev/null
    slow=""
}

# The install ends while the question is open: the question goes away by itself, the done sheet
# comes, and the window stays. Nothing in the log reads as an abort.
install_ends_under_question() { # name
    ask_close "$1"
    wait_log '  install ok in ' 90 || fail "$1: the install did not end under the question"
    wait_dialog_gone "$TITLE_SC" "$wid" 10 || { screenshot "$wid" "$TEST_ARTIFACTS/$1-question-stayed.png"; fail "$1: the question stayed after the install ended"; }
    has_line '  close question withdrawn: the install has ended' || fail "$1: no withdrawal in the log"
    has_line '  done: written data.xp3' || fail "$1: the log does not say what was written"
    wait_sheet $DONE_SHEET 20 || { screenshot "$wid" "$TEST_ARTIFACTS/$1-no-done-sheet.png"; fail "$1: no done sheet"; }
    screenshot "$wid" "$TEST_ARTIFACTS/$1-done.png"
    window_up || fail "$1: the window closed although nobody answered"
    grep -aE '  (close question: yes|install failed|exit)' "$(log_file)" && fail "$1: the end was taken for an abort"
    [ "$(md5sum < "$GAME_DIR/data.xp3")" = "$new_data" ] || fail "$1: the patch is not in the game folder"
}

# --- The picture behind the question, No in time, then an end under the question, then Exit ---
start_slow_install behind
ask_close behind
screenshot "$wid" "$TEST_ARTIFACTS/behind-1.png"
sleep 3
screenshot "$wid" "$TEST_ARTIFACTS/behind-2.png"
install_ended && fail "behind: the install ended before the pictures were taken; the disk is not slow enough"
[ -n "$(windows_titled "$TITLE_SC" "$wid")" ] || fail "behind: the question closed by itself"
client_geometry
# The ring's arc grows with the progress: its red pixels (the pale fish drifting over it are not
# red). The status line's figures are text ink, which the fish never make either.
arc_before=$(ring_red "$TEST_ARTIFACTS/behind-1.png")
arc_after=$(ring_red "$TEST_ARTIFACTS/behind-2.png")
figures=$(ink_diff "$TEST_ARTIFACTS/behind-1.png" "$TEST_ARTIFACTS/behind-2.png" 1290 980 1838 1016)
echo "behind the question, in 3 s: the ring's red went from $arc_before to $arc_after pixels, $figures ink pixels of the figures changed"
# A standing picture changes neither; on a busy machine the disk held this way may write no more
# than a few MB in that time, a few pixels of arc.
[ "$arc_after" -gt $((arc_before + 3)) ] || fail "behind: the ring stood still behind the question ($arc_before, then $arc_after red pixels)"
[ "${figures:-0}" -gt 5 ] || fail "behind: the figures stood still behind the question ($figures pixels changed)"

xdotool key --window "$box" Return  # No is the default button
wait_dialog_gone "$TITLE_SC" "$wid" 10 || fail "behind: the question did not close on No"
# The answer is logged once the message box has returned, a moment after its window has gone.
wait_log '  close question: no, the install goes on' 10 || fail "behind: No not in the log"
window_up || fail "behind: No closed the program"
install_ends_under_question behind
click_sheet $DONE_SHEET $SHEET_RIGHT_BUTTON "$(sheet_button_y $DONE_SHEET)"
wait_program_end behind
echo "picture moves behind the question, No goes on, an end under the question shows the done sheet, Exit closes"

# --- An end under the question, then Launch: the log says what it started ---
start_slow_install launch
install_ends_under_question launch
click_sheet $DONE_SHEET $SHEET_LEFT_BUTTON "$(sheet_button_y $DONE_SHEET)"
# No steam: handler in this prefix: the game's own program is started in its folder.
wait_log '  launch: steam: address not opened \([0-9]+\); started D:\\steamapps\\common\\纸灯笼与白猫\\Velnari\.exe' 10 ||
    fail "launch: the log does not say what was started"
wait_program_end launch
echo "Launch after an end under the question starts Velnari.exe and says so"

# --- Yes in time: the cancel is honoured and the window closes once the worker has stopped ---
start_slow_install cancel
ask_close cancel
xdotool key --window "$box" Left Return
wait_dialog_gone "$TITLE_SC" "$wid" 10 || fail "cancel: the question did not close on Yes"
wait_log '  install failed: cancel' 30 || fail "cancel: the install was not cancelled"
has_line '  close question: yes, cancelling the install' || fail "cancel: Yes not in the log"
wait_program_end cancel
tail -n 2 "$(log_file)" | head -n 1 | grep -aq '  install failed: cancel' || fail "cancel: the window closed before the worker stopped"
has_line '  install ok' && fail "cancel: the install went on after Yes"
[ "$(md5sum < "$GAME_DIR/data.xp3")" = "$old_data" ] || fail "cancel: the old data.xp3 was changed"
[ -e "$temp" ] && fail "cancel: temporary file left behind"
echo "Yes in time cancels, keeps the old archive and closes"
echo "close question ok"
