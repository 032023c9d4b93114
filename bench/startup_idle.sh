#!/usr/bin/env bash
# Start-up and idle cost of the real window under Wine and Xvfb (a measurement, not a test):
#  - time from the "start" log line to the first frame (the window target is made on the first
#    frame and logged then), median of several runs;
#  - CPU share of the settled main screen over a quiet interval, beside Wine's own notepad idling
#    in the same prefix as the reference.
# Usage: bench/startup_idle.sh [build-dir] [runs]
set -uo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
export VELNARI_BUILD=$(cd "${1:-build}" && pwd)
runs=${2:-5}
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null
source tests/harness/lib.sh
use_fresh_prefix bench_startup_idle
root=$(mktemp -d)
trap 'harness_finish; rm -rf "$root"' EXIT
make_steam_world "$root"
make_installer_folder "$root/installer" 8
wineserver -p >/dev/null 2>&1   # keep the server warm so runs measure the program, not Wine

ms() { # "hh:mm:ss.mmm  ..." -> milliseconds
    awk '{ split($1, t, /[:.]/); print ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }'
}
firsts=()
for i in $(seq "$runs"); do
    rm -f "$(log_file)"
    start_app "$INSTALLER_EXE" --silent
    wait_log 'render target' 60 >/dev/null || { echo "no frame in run $i"; exit 1; }
    a=$(grep -a '  start ' "$(log_file)" | tail -n 1 | ms)
    b=$(grep -a '  render target' "$(log_file)" | tail -n 1 | ms)
    firsts+=($((b - a)))
    wine "$HWIN" close
    wait_exit "$APP_PID" 30 >/dev/null
done
median=$(printf '%s\n' "${firsts[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "start -> first frame: ${firsts[*]} ms (median ${median} ms)"

cpu_of() { # pid seconds -> percent of one core
    local pid=$1 secs=$2 t0 t1
    t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$secs"
    t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    awk -v d=$((t1 - t0)) -v s="$secs" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", 100 * d / hz / s }'
}
start_app "$INSTALLER_EXE" --silent --lang sc
wait_window 60 >/dev/null || { echo "no window"; exit 1; }
sleep 10   # intro, entrance and hover easing all settled
pid=$(pgrep -f 'VelnariPatchSetup.exe' | head -n 1)
idle=$(cpu_of "$pid" 10)
wine notepad >/dev/null 2>&1 &
sleep 5
npid=$(pgrep -f 'notepad.exe' | head -n 1)
ref=$(cpu_of "$npid" 10)
echo "idle main screen: ${idle}% of one core; notepad idling: ${ref}%"
kill "$npid" 2>/dev/null
wine "$HWIN" close
wait_exit "$APP_PID" 30 >/dev/null
