#!/usr/bin/env bash
# On a slow disk a cancel ends the install within two seconds, wherever the copy is: while the
# first archive is written, while its last data is flushed, while the second is written. The
# game keeps every archive it had, no temporary file stays, and the program ends with the code
# of a cancel. The slow disk is strace holding every write into a temporary file for 10 ms (the
# engine writes 256 KiB a call: about 25 MiB/s) and every flush of one for a second; the archives
# are large enough for a flush during the copy as well as the last one.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix install_cancel_slow_disk

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$root/old"
cp "$VELNARI_EXE" "$dist/"
archives=(data.xp3 patch1.xp3 patch2.xp3)
size=$((40 * 1048576))
for f in "${archives[@]}"; do
    head -c "$size" /dev/urandom > "$dist/$f"
    head -c 1M /dev/urandom > "$root/old/$f"
done
echo stub > "$root/old/Velnari.exe"

slow=""
trap 'rc=$?; [ -n "$slow" ] && kill "$slow" 2>/dev/null; (exit $rc); harness_finish' EXIT
# The wineserver runs outside strace, which then follows only the installer's threads; the
# prefix's services come up first, without strace.
wineserver -p
wine "$HWIN" find >/dev/null 2>&1

allocated() { du --block-size=1 "$game/$1.hgtmp" 2>/dev/null | cut -f1; }
now() { date +%s.%N; }

# One install on the slow disk, cancelled once `moment` says so; checks everything after it.
cancel_when() { # name moment-function
    rm -rf "$game"
    cp -a "$root/old" "$game"
    rm -f "$(log_file)"
    local paths=() f
    for f in "${archives[@]}"; do paths+=(-P "$game/$f.hgtmp"); done
    strace -f -qq --seccomp-bpf -o /dev/null "${paths[@]}" -e trace=write,pwrite64,fsync,fdatasync \
        -e inject=write,pwrite64:delay_enter=10000 -e inject=fsync,fdatasync:delay_enter=1000000 \
        wine "$dist/VelnariPatchSetup.exe" --silent --size 960x540 --test-install "$(winpath "$game")" \
        >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
    slow=$!
    wait_window 60 >/dev/null || fail "$1: no window"
    client_geometry
    read -r cx cy < <(canvas_to_screen 1815 940)
    xdotool mousemove "$cx" "$cy"
    wait_log '  install -> ' 30 >/dev/null || fail "$1: install did not start"
    "$2" || fail "$1: the moment to cancel never came"
    local start
    start=$(now)
    xdotool click 1
    local seen=""
    for _ in $(seq 200); do
        grep -aq '  install failed: cancel' "$(log_file)" && { seen=$(now); break; }
        sleep 0.02
    done
    [ -n "$seen" ] || { screenshot "$(wait_window 1)" "$TEST_ARTIFACTS/$1.png"; fail "$1: not cancelled within 4 s"; }
    local took
    took=$(awk -v a="$start" -v b="$seen" 'BEGIN { printf "%.2f", b - a }')
    echo "$1: cancelled in ${took}s"
    awk -v t="$took" 'BEGIN { exit !(t <= 2.0) }' || fail "$1: the cancel took ${took}s"
    for _ in $(seq 300); do kill -0 "$slow" 2>/dev/null || break; sleep 0.1; done
    wait "$slow"
    local code=$?
    slow=""
    [ "$code" -eq 3 ] || fail "$1: exit code $code, expected 3 (cancelled)"
    grep -aq '  test install cancelled' "$(log_file)" || fail "$1: no cancelled line"
    grep -aq '  installed ' "$(log_file)" && fail "$1: an archive was installed: $(grep -a '  installed ' "$(log_file)")"
    diff -r "$root/old" "$game" >/dev/null || fail "$1: the game folder changed: $(ls -la "$game")"
}

# While the first archive's data is written.
first_written() {
    for _ in $(seq 1000); do [ "$(allocated data.xp3)" -gt $((4 * 1048576)) ] && return 0; sleep 0.01; done
    return 1
}
# While the first archive's last data is flushed: all of it is in the file, the next archive
# not begun.
first_flushing() {
    for _ in $(seq 2000); do
        [ "$(allocated data.xp3)" -ge "$size" ] && [ ! -e "$game/patch1.xp3.hgtmp" ] && return 0
        sleep 0.005
    done
    return 1
}
# While the second archive is written.
second_written() {
    for _ in $(seq 2000); do [ "$(allocated patch1.xp3)" -gt $((4 * 1048576)) ] && return 0; sleep 0.01; done
    return 1
}

cancel_when writing first_written
cancel_when flushing first_flushing
cancel_when second second_written
echo "cancel on a slow disk ok"
