#!/usr/bin/env bash
# On a slow disk a cancel ends the install within two seconds, wherever the copy is: while the
# first archive is written, while its last data is flushed, while the second is written. The
# game keeps every archive it had, no temporary file stays, and the program ends with the code
# of a cancel. The slow disk is strace holding every write into a temporary file for 10 ms (the
# engine writes 256 KiB a call: about 25 MiB/s) and every flush of one for a second; the archives
# are large enough for a flush during the copy as well as the last one, and the first one long
# enough to be still in writing once the window shows the Cancel link.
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
first_size=$((96 * 1048576))
size=$((40 * 1048576))
for f in "${archives[@]}"; do
    head -c "$([ "$f" = data.xp3 ] && echo "$first_size" || echo "$size")" /dev/urandom > "$dist/$f"
    head -c 1M /dev/urandom > "$root/old/$f"
done
echo stub > "$root/old/Velnari.exe"

slow=""
trap 'rc=$?; [ -n "$slow" ] && kill "$slow" 2>/dev/null; (exit $rc); harness_finish' EXIT
# The wineserver runs outside strace, which then follows only the installer's threads; the
# prefix's services come up first, without strace.
wineserver -p
wine "$HWIN" find >/dev/null 2>&1

allocated() { # name: bytes of its temporary file on the disk, 0 while there is none
    local n
    n=$(du --block-size=1 "$game/$1.hgtmp" 2>/dev/null | cut -f1)
    echo "${n:-0}"
}
now() { date +%s.%N; }
# The whole screen: import given no window would wait for one to be picked with the mouse.
shoot() { /usr/bin/import -window root "$TEST_ARTIFACTS/$1.png"; }

# The click goes to the regions of the last frame drawn, so it waits for what the window shows,
# not for a time: the install panel has ended its entrance (the red card shows its band below the
# white one, canvas rows 1040 to 1048, only once the cards have stopped sliding up; it is looked
# at right of the install button, which slides through there in the first frame) and the title
# row holds the Cancel link around the point clicked: text on the white card, not the red face of
# the install button. While the panel still slides in, the link lies below that point and a click
# there misses it. A passing fish only delays the answer.
cancel_link_shown() {
    local x band="" l t r b
    for x in 1850 1856; do near_colour "$(canvas_pixel "$x" 1044)" E85050 && { band=1; break; }; done
    [ -n "$band" ] || return 1
    read -r l t < <(canvas_to_screen 1780 926)
    read -r r b < <(canvas_to_screen 1836 946)
    # Ink: the darkest channel at most 176 (grey text, or red once the pointer hovers over it);
    # the button's face is all ink, the link's box mostly card.
    /usr/bin/import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage -depth 8 txt:- 2>/dev/null |
        awk 'NR > 1 && split(substr($2, 2), c, /[,)]/) >= 3 {
                 n++; lo = c[1] + 0; if (c[2] + 0 < lo) lo = c[2] + 0; if (c[3] + 0 < lo) lo = c[3] + 0
                 if (lo <= 176) ink++; if (lo >= 240) card++ }
             END { exit !(n > 0 && ink >= n / 14 && card >= n / 10) }'
}
wait_cancel_link() { # timeout
    local deadline=$((SECONDS + $1))
    while [ "$SECONDS" -lt "$deadline" ]; do
        cancel_link_shown && return 0
        sleep 0.05
    done
    return 1
}

# One install on the slow disk, cancelled once `moment` says so; checks everything after it.
cancel_when() { # name moment-function
    rm -rf "$game"
    cp -a "$root/old" "$game"
    rm -f "$(log_file)"
    local paths=() f
    for f in "${archives[@]}"; do paths+=(-P "$game/$f.hgtmp"); done
    # strace stops a thread on every system call until it makes one of the traced ones. The
    # software renderer's threads never write, and their waits on each other made every frame two
    # to three times slower than without the slow disk: Mesa's llvmpipe draws here without them.
    LP_NUM_THREADS=0 strace -f -qq --seccomp-bpf -o /dev/null "${paths[@]}" -e trace=write,pwrite64,fsync,fdatasync \
        -e inject=write,pwrite64:delay_enter=10000 -e inject=fsync,fdatasync:delay_enter=1000000 \
        wine "$dist/VelnariPatchSetup.exe" --silent --size 960x540 --test-install "$(winpath "$game")" \
        >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
    slow=$!
    wait_window 60 >/dev/null || fail "$1: no window"
    client_geometry
    wait_log '  install -> ' 30 >/dev/null || fail "$1: install did not start"
    wait_cancel_link 30 || { shoot "$1-no-cancel"; fail "$1: no Cancel link drawn"; }
    read -r cx cy < <(canvas_to_screen 1815 940)
    xdotool mousemove "$cx" "$cy"
    "$2" || fail "$1: the moment to cancel never came (first archive: $(allocated data.xp3) bytes)"
    local start
    start=$(now)
    xdotool click 1
    local seen=""
    for _ in $(seq 200); do
        grep -aq '  install failed: cancel' "$(log_file)" && { seen=$(now); break; }
        sleep 0.02
    done
    [ -n "$seen" ] || { shoot "$1"; fail "$1: not cancelled within 4 s"; }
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

# While the first archive's data is written: past its first 4 MiB, short of its end.
first_written() {
    local a
    for _ in $(seq 1000); do
        a=$(allocated data.xp3)
        [ "$a" -ge $((first_size - 2 * 1048576)) ] && return 1
        [ "$a" -gt $((4 * 1048576)) ] && return 0
        sleep 0.01
    done
    return 1
}
# While the first archive's last data is flushed: all of it is in the file, the next archive
# not begun.
first_flushing() {
    for _ in $(seq 2000); do
        [ "$(allocated data.xp3)" -ge "$first_size" ] && [ ! -e "$game/patch1.xp3.hgtmp" ] && return 0
        sleep 0.005
    done
    return 1
}
# While the second archive is written.
second_written() {
    for _ in $(seq 3000); do [ "$(allocated patch1.xp3)" -gt $((4 * 1048576)) ] && return 0; sleep 0.01; done
    return 1
}

cancel_when writing first_written
cancel_when flushing first_flushing
cancel_when second second_written
echo "cancel on a slow disk ok"
