#!/usr/bin/env bash
# Closing the window while an install runs asks first (No is the default); No keeps installing,
# Yes cancels the copy and the window closes once the worker has stopped, without asking again.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix close_during_install

make_steam_world "$TEST_ARTIFACTS/world"
# A patch big enough to still be copying while the test talks to the window. The source is
# sparse; the copy in the game folder is removed when the install is cancelled.
patch="$TEST_ARTIFACTS/patch"
mkdir -p "$patch"
cp "$VELNARI_EXE" "$patch/"
truncate -s 6G "$patch/data.xp3"

# An elevated start with a folder begins the install as soon as the window is shown.
start_app "$patch/VelnariPatchSetup.exe" --elevated --silent --lang sc --dir "$(winpath "$GAME_DIR")"
wait_window 60 >/dev/null || fail "no window"
wait_log '  install -> ' 30 || fail "install did not start"

wine "$HWIN" close
answer=$(wine "$HWIN" answer no | tr -d '\r') || fail "no question on close"
echo "$answer" | sed -n 1p | grep -q '^正在安装补丁，确定要中止并退出吗？$' || fail "question text: $answer"
echo "$answer" | sed -n 2p | grep -q '^【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）$' || fail "caption: $answer"
echo "$answer" | grep -q '^default 7$' || fail "No is not the default: $answer"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "No closed the window"
grep -aq '  install failed' "$(log_file)" && fail "No cancelled the install"

wine "$HWIN" close
wine "$HWIN" answer yes >/dev/null || fail "no question on the second close"
wait_log '  install failed: cancel' 60 || fail "Yes did not cancel the copy"
wait_exit "$APP_PID" 60 || fail "the window stayed after the worker stopped"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
grep -aq '  installed data.xp3' "$(log_file)" && fail "the copy finished before the cancel reached it"
[ -z "$(find "$GAME_DIR" -name '*.hgtmp')" ] || fail "temporary file left behind"
[ "$(stat -c %s "$GAME_DIR/data.xp3")" -eq 3000000 ] || fail "the old archive was replaced"
echo "close during install ok"
