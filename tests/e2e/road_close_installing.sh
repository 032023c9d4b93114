#!/usr/bin/env bash
# Closing the window during an install asks first. No keeps installing; Yes cancels, and the
# window stays until the worker has stopped, then closes without asking again; the old archive
# is intact and no temporary file is left.
# A slow disk is simulated with strace: every write into the archive's temporary file waits
# 1.5 s before it reaches the kernel, so the install is still running whatever the machine.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix road_close_installing

make_steam_world "$WINEPREFIX/drive_c/roads"
make_installer_folder "$WINEPREFIX/drive_c/roads/Setup"
# A large archive that costs no disk space to read: sparse.
truncate -s 200M "$INSTALLER_DIR/data.xp3"
old_data=$(md5sum < "$GAME_DIR/data.xp3")
title=$(printf '【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）')
temp="$GAME_DIR/data.xp3.hgtmp"

# The wineserver runs outside strace, which then follows only the installer's threads.
wineserver -p
# The prefix's desktop and service processes start with the first program that asks for a
# window; started under strace they came up too slowly once and the installer got no window.
wine "$HWIN" find >/dev/null 2>&1
strace -f -qq --seccomp-bpf -o /dev/null -P "$temp" -e trace=write,pwrite64 \
    -e inject=write,pwrite64:delay_enter=1500000 \
    wine "$INSTALLER_EXE" --size "$ROAD_SIZE" --silent --lang sc >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
APP_PID=$!
# strace also follows the prefix's service processes the start brings up, and those stay with the
# persistent wineserver: the installer's own process tells whether the program still runs.
installer_running() { pgrep -f -- "^$INSTALLER_EXE" >/dev/null; }
wid=$(main_window "$TITLE_SC") || fail "no window"
wait_log '  locate: D:\\steamapps\\common\\纸灯笼与白猫 via ' 30 || fail "game not found"
skip_intro "$wid"
click_install
wait_log '  install -> ' 20 || { screenshot "$wid" "$TEST_ARTIFACTS/no-install.png"; fail "install did not start"; }
temp="$GAME_DIR/data.xp3.hgtmp"
allocated() { du --block-size=1 "$temp" 2>/dev/null | cut -f1; }

# answer <key>: closes the window and answers the question with a key.
ask_close() {
    wine "$HWIN" close
    box=$(wait_dialog "$title" "$wid" 15) || { screenshot "$wid" "$TEST_ARTIFACTS/no-question.png"; fail "no question on close"; }
    sleep 0.3
    /usr/bin/import -window "$box" "$TEST_ARTIFACTS/question.png" 2>/dev/null
}

# No: the question goes away and the install goes on.
ask_close
xdotool key --window "$box" Return
wait_dialog_gone "$title" "$wid" 10 || fail "question did not close on No"
installer_running || fail "No closed the program"
before=$(allocated)
for _ in $(seq 60); do [ "$(allocated)" -gt "${before:-0}" ] && break; sleep 0.1; done
[ "$(allocated)" -gt "${before:-0}" ] || fail "install did not go on after No (${before:-none} bytes written)"
grep -aqE '  install (ok|failed)' "$(log_file)" && fail "the install ended while answering"

# Yes: the window stays while the worker finishes its current chunk, then closes by itself.
ask_close
xdotool key --window "$box" Left Return
wait_dialog_gone "$title" "$wid" 10 || fail "question did not close on Yes"
grep -aq '  install failed: ' "$(log_file)" || { wine "$HWIN" find >/dev/null || fail "window closed before the worker stopped"; }
wait_log '  install failed: cancel' 30 || fail "install not cancelled"
for _ in $(seq 200); do installer_running || break; sleep 0.1; done
installer_running && fail "program did not end after the cancel"
tail -n 2 "$(log_file)" | head -n 1 | grep -aq '  install failed: cancel' || fail "the window closed before the worker stopped"
tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "program did not end normally"
[ "$(md5sum < "$GAME_DIR/data.xp3")" = "$old_data" ] || fail "the old data.xp3 was changed"
[ -e "$temp" ] && fail "temporary file left behind"
echo "close while installing ok"
