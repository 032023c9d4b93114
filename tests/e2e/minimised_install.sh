#!/usr/bin/env bash
# A window minimised as soon as it appears (start /min, a scheduler, a quick click) does not hold
# up its install: a test install finishes, logs its success and exits by itself, also when the
# install is the one an elevated start begins; an interactive elevated install handles its end
# while still minimised, so closing the window then asks nothing. Started minimised by its starter
# (a shortcut set so), the window stays minimised, makes no drawing device until it is restored,
# and then draws.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix minimised_install

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
# Large enough that the copy usually outlasts the window's first frames and the minimise.
head -c 500M /dev/urandom > "$dist/data.xp3"
echo stub > "$game/Velnari.exe"
game_win=$(winpath "$game")
wineserver -p  # one warm wineserver, so no start waits on the server's own start-up

# Starts the installer with the helper ready to minimise its window the moment it is shown.
# (start_app waits for a first frame, which a minimised window never draws.) Returns 1 when the
# install had already ended by the time the window was minimised: on a loaded machine the first
# frames can outlast the copy, and such a run shows nothing about a minimised window.
start_minimised() {
    rm -f "$game/data.xp3"
    oks=$(log_count '  install ok in ')
    exits=$(log_count '  exit')
    installs=$(log_count '  install -> ')
    local said="$TEST_ARTIFACTS/helper.txt" waited=0
    : > "$said"
    wine "$HWIN" minimize-shown >"$said" 2>/dev/null &
    local helper=$!
    until grep -q polling "$said"; do
        sleep 0.05
        waited=$((waited + 1))
        [ "$waited" -lt 1200 ] || fail "the minimising helper did not start"
    done
    WINEDEBUG=-all,err+all wine "$dist/VelnariPatchSetup.exe" "$@" >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
    APP_PID=$!
    wait "$helper" || fail "the window was never shown"
    # The log is read first; asking Wine whether the window is minimised takes a process start.
    if [ "$(log_count '  install ok in ')" -ne "$oks" ]; then
        echo "$*: the install ended before the window was minimised" >>"$TEST_ARTIFACTS/environment-retries.txt"
        return 1
    fi
    [ "$(wine "$HWIN" iconic 2>/dev/null | tr -d '\r')" = yes ] || fail "the window is not minimised"
}

# Up to three starts until one is minimised while its install runs.
start_minimised_install() {
    local attempt
    for attempt in 1 2 3; do
        start_minimised "$@" && return 0
        # That run ended shown; past the full bar's moment a close is plain.
        sleep 3
        wine "$HWIN" close >/dev/null 2>&1
        wait_exit "$APP_PID" 60 || fail "a run that ended shown did not close"
    done
    fail "three times the install ended before the window was minimised"
}

# run_unattended <label> <arguments...>
run_unattended() {
    local label=$1
    shift
    start_minimised_install "$@"
    wait_exit "$APP_PID" 120 || fail "$label: a minimised test install did not end by itself"
    [ "$EXIT_CODE" -eq 0 ] || fail "$label: exit code $EXIT_CODE"
    [ "$(log_count '  install ok in ')" -eq $((oks + 1)) ] || fail "$label: no success logged"
    [ "$(log_count '  install -> ')" -eq $((installs + 1)) ] || fail "$label: not one install"
    [ "$(log_count '  exit')" -eq $((exits + 1)) ] || fail "$label: no exit logged"
    tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "$label: exit is not the last line"
    cmp -s "$dist/data.xp3" "$game/data.xp3" || fail "$label: data.xp3 not installed"
    echo "$label: ended by itself while minimised"
}

run_unattended "test install" --silent --test-install "$game_win"
run_unattended "elevated test install" --silent --elevated --lang sc --dir "$game_win" --test-install "$game_win"

# An interactive elevated instance: its success is seen and its done sheet opened while the
# window stays minimised. Had the end waited for a frame, the close below would find an install
# still running and ask whether to cancel it, and the program would not exit.
start_minimised_install --silent --elevated --lang sc --dir "$game_win"
wait_log_count '  install ok in ' "$oks" 120 || fail "elevated: no success logged while minimised"
# The full bar is held 0.75 s before the done sheet; the minimised window looks every 250 ms.
sleep 3
[ "$(wine "$HWIN" iconic 2>/dev/null | tr -d '\r')" = yes ] || fail "elevated: the window did not stay minimised"
cmp -s "$dist/data.xp3" "$game/data.xp3" || fail "elevated: data.xp3 not installed"
wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "elevated: the close asked about a running install; its end was not handled while minimised"
[ "$EXIT_CODE" -eq 0 ] || fail "elevated: exit code $EXIT_CODE"

targets=$(log_count '  render target')
starts=$(log_count '  start ')
WINEDEBUG=-all,err+all wine start /wait /min /unix "$dist/VelnariPatchSetup.exe" --silent --lang sc --dir "$game_win" \
    >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
APP_PID=$!
wait_log_count '  start ' "$starts" 60 || fail "started minimised: the program did not start"
waited=0
until wine "$HWIN" find >/dev/null 2>&1; do
    sleep 0.2
    waited=$((waited + 1))
    [ "$waited" -lt 150 ] || fail "started minimised: no window"
done
sleep 2
[ "$(wine "$HWIN" iconic 2>/dev/null | tr -d '\r')" = yes ] || fail "started minimised: the window is not minimised"
[ "$(log_count '  render target')" -eq "$targets" ] || fail "started minimised: a drawing device was made for a minimised window"
wine "$HWIN" restore >/dev/null 2>&1
wait_log_count '  render target' "$targets" 30 || fail "started minimised: nothing drawn once restored"
[ "$(wine "$HWIN" iconic 2>/dev/null | tr -d '\r')" = no ] || fail "started minimised: the window did not restore"
wine "$HWIN" close
wait_exit "$APP_PID" 30 || fail "started minimised: the window did not close"
echo "started minimised: drew nothing until restored"
echo "minimised install ok"
