#!/usr/bin/env bash
# What a minimised installer costs while it has nothing to do (a measurement, not a test): the
# main screen settles with the game found, the window is minimised, and over a quiet interval the
# bench adds up the processor time of every thread of the program (the kernel's schedstat, in
# nanoseconds), the times its threads woke, and the wineserver's time in the same interval; the
# same figures for the shown window first, for scale. A minimised window with no install running
# waits for messages and should cost nothing.
#   bash bench/minimised_idle.sh [build-dir] [seconds]     (after scripts/build.sh; default 5 s)
set -uo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
export VELNARI_BUILD=$(cd "${1:-build}" && pwd)
secs=${2:-5}
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null || exit 1
source tests/harness/lib.sh
use_fresh_prefix bench_minimised_idle
root=$(mktemp -d)
trap 'harness_finish; rm -rf "$root"' EXIT
make_steam_world "$root"
make_installer_folder "$root/installer" 8
wineserver -p >/dev/null 2>&1

# Sum of run time over every thread of a process, in nanoseconds.
run_ns() {
    local t r total=0
    for t in /proc/"$1"/task/*; do
        read -r r _ < "$t/schedstat" 2>/dev/null && total=$((total + r))
    done
    echo "$total"
}
# Times the threads of a process gave up the processor of their own accord: each one a wait that
# ended later. (Which Linux thread carries the Windows UI thread is Wine's business; all count.)
wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }

# The wineserver of this prefix (other prefixes have their own).
server_of_prefix() {
    local p
    for p in $(pgrep -x wineserver64) $(pgrep -x wineserver); do
        tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && { echo "$p"; return; }
    done
}
# measure <label>: the program's and the server's processor time over the interval.
measure() {
    local p0 p1 w0 w1 s0=0 s1=0
    p0=$(run_ns "$pid"); w0=$(wakes "$pid"); [ -n "$server" ] && s0=$(run_ns "$server")
    sleep "$secs"
    p1=$(run_ns "$pid"); w1=$(wakes "$pid"); [ -n "$server" ] && s1=$(run_ns "$server")
    awk -v label="$1" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v w=$((w1 - w0)) -v secs="$secs" 'BEGIN {
        printf "%s over %d s: program %.3f ms of processor time (%.4f%% of one core), its threads woke %d times; wineserver %.3f ms\n",
            label, secs, p / 1e6, 100 * p / 1e9 / secs, w, s / 1e6 }'
}

echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
start_app "$INSTALLER_EXE" --silent --lang sc
wait_window 60 >/dev/null || { echo "no window"; exit 1; }
wait_log '  locate: ' 60 >/dev/null || { echo "the game was not found"; exit 1; }
sleep 5   # entrance and hover easing settled, detection long over
pid=""
for p in $(pgrep -f VelnariPatchSetup); do
    tr '\0' ' ' < "/proc/$p/cmdline" 2>/dev/null | grep -qF "VelnariPatchSetup.exe" && [ -d "/proc/$p/task" ] &&
        tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && pid=$p
done
[ -n "$pid" ] || { echo "installer process not found"; exit 1; }
server=$(server_of_prefix)
[ -n "$server" ] || echo "(the prefix's wineserver was not found; its time is left out)"
echo "process $pid with $(ls /proc/$pid/task | wc -l) threads; wineserver ${server:-?}"

# The shown window for scale: it draws about 60 frames a second.
measure "shown idle"

wine "$HWIN" minimize
sleep 1
[ "$(wine "$HWIN" iconic | tr -d '\r')" = yes ] || { echo "the window did not minimise"; exit 1; }
sleep 1   # let the minimise and the helper's own messages pass
measure "minimised idle"

echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
wine "$HWIN" restore
wine "$HWIN" close
wait_exit "$APP_PID" 30 >/dev/null
