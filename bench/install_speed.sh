#!/usr/bin/env bash
# Install throughput against the platform's own copy, in one run on the same files and disk:
# cp followed by a sync of the copies; Wine's CopyFileExW (bench/system_copy_win32.cpp) with its
# copies flushed once the last is copied (the x CopyFileExW column) and, as a second row, each
# flushed right after its copy, as the engine must before an archive replaces the old one; the
# copy engine alone without a window (bench/copy_engine_win32.cpp); and the installer with
# --test-install, started minimised (as from a shortcut set so), minimised once shown, and shown.
# Every figure is wall time with the data on the disk: each row also counts a sync of its copies
# right after it (near nothing where the program flushed its files itself). Each row is the best
# of the rounds and is printed with its ratio to cp+sync and to CopyFileExW, and the load average
# of every round beside it: figures taken while other work keeps the two cores busy say little.
#
# Targets: the engine alone at least 0.9 x cp+sync and 1.0 x CopyFileExW, the installer started
# minimised at least 0.85 x cp+sync. cp copies inside the kernel with copy_file_range where the
# file system allows it (one copy of the data); every Windows program reads into its own buffer
# and writes from it (two copies). dd with 8 MiB blocks and sync is kept for scale: a user-space
# loop with big calls.
#
# A minimised installer draws nothing and only looks at the install every 250 ms; started
# minimised, it never makes its drawing device either. Minimised once shown, it has drawn its
# first frames in software while the copy began, which on a copy of a few seconds is a good part
# of the cores' time (on a long patch, a few seconds out of minutes). The shown
# one draws its window in software under Wine (Direct2D on wined3d on Mesa's llvmpipe) on the
# same two cores as the copy, where a player's graphics card does it instead: bench/frame_cost.sh
# measures what one frame costs here (about one CPU-second for a settled 1920x1080 frame), and
# this bench ends with that figure for a few frames (VELNARI_BENCH_FRAMES, 0 leaves it out). For
# both installer runs it prints which threads used the processor during the copy, and how long
# the install worker ran, waited for a free core, and was blocked (on its reader or the disk).
# Two more installer runs, started minimised and shown, have a SHA256SUMS beside them and hash
# every archive while it is copied; their figures are as measured, against the run without the
# list and against the hash alone (see below).
#
# The hash is Windows' own (bcrypt.dll). Under Wine that is Wine's bcrypt, plain C code at about
# 270 MB/s here, where Windows' own uses the processor's SHA instructions at well over 1 GB/s:
# the rows with the list measure Wine's hash, not the program's. This machine's disk takes about
# 2 GB/s and the copies above run from and into memory, faster than any one core computes SHA-256;
# there the hash, which must be complete before an archive is moved, sets the pace. A player's
# disk is slower. So the bench ends with the same installer runs, started minimised with and without the
# list, and cp+sync beside them, on this disk held to VELNARI_BENCH_DISK_MBS (default 500 MB/s,
# a SATA SSD; 0 leaves it out) for reading and for writing, the archives read from the disk rather
# than from memory. That needs root and the kernel's blkio controller; without them it says so.
# There CopyFileExW comes out ahead of cp+sync and the installer: under Wine on ext4 its copies
# start going to the disk while the next archive is read, where the other two write theirs out
# at the flush that follows.
#   bash bench/install_speed.sh [build-dir]     (after scripts/build.sh)
#   VELNARI_BENCH_MIB=512 VELNARI_BENCH_RUNS=1 bash bench/install_speed.sh   (a quick look)
set -uo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
export VELNARI_BUILD=$(realpath "${1:-build}")
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null || exit 1
source tests/harness/lib.sh
use_fresh_prefix bench_install_speed

root="$WINEPREFIX/drive_c/velnari-bench"
dist="$root/dist"
game="$root/game"
ref="$root/reference"
mkdir -p "$dist" "$game" "$ref"
engine="$VELNARI_WIN64/copy_engine.exe"
system_copy="$VELNARI_WIN64/system_copy.exe"
# The folder as Windows names it on drive C:, which start.exe passes on to the program.
dist_on_c="C:$(echo "${dist#"$WINEPREFIX"/drive_c}" | sed 's|/|\\|g')"
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"
mib=${VELNARI_BENCH_MIB:-2048}
echo "making $mib MiB of archives..."
for i in 1 2 3 4; do head -c $((mib / 4))M /dev/urandom > "$dist/data$i.xp3"; done
bytes=$(cat "$dist"/*.xp3 | wc -c)
files=$(ls "$dist"/*.xp3 | wc -l)
# Kept aside and put beside the installer only for the run with the list.
(cd "$dist" && sha256sum -b -- *.xp3) > "$root/SHA256SUMS"
sync
wineserver -p  # one warm wineserver for every Windows program of the run

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
# Seconds a sync of the copies in $1 takes now: added to each row so every figure ends with the
# data on the disk. Only the copies are synced (fsync of each file, as the programs flush them):
# a plain sync would also write out whatever other work on the machine left dirty.
sync_seconds() {
    local t0
    t0=$(now)
    sync -- "$1"/*.xp3
    elapsed "$t0" "$(now)"
}
plus() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }
minimum() { awk -v a="${1:-1e9}" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; }
clear_targets() {
    rm -f "$ref"/*.xp3 "$game"/*.xp3 "$game"/*.hgtmp
    sync
}

# Seconds from the log's "install ->" line to its last "installed" line: the copy itself,
# flushes included, at millisecond resolution. (The "install ok" line comes one frame later
# and counts from the frame before the start; with frames drawn in software both are off by
# seconds.)
copy_seconds() {
    awk '/install ->/ { split($1, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3] }
         /  installed / { split($1, t, ":"); e = t[1] * 3600 + t[2] * 60 + t[3]; n++ }
         END { if (n == '"$files"' && e >= s) printf "%.3f\n", e - s }' "$(log_file)"
}

# Per-thread processor use of the installer while it copies, from the kernel's schedstat
# (run time and time spent runnable but waiting for a core). Samples every 0.1 s from the
# "install ->" line until the last "installed" line and prints one summary line. Threads that
# end between samples (the short-lived chunk readers) are counted through the process total.
declare -A run0 run1 wait0 wait1 name
ticks() { local s; s=$(cat "/proc/$1/stat" 2>/dev/null) || return; set -- ${s##*) }; echo $((${12} + ${13})); }
sample_threads() {
    local pid=$1 first=$2 t r w n
    for t in /proc/"$pid"/task/*; do
        read -r r w n 2>/dev/null < "$t/schedstat" || continue
        t=${t##*/}
        run1[$t]=$r
        wait1[$t]=$w
        [ -n "${name[$t]:-}" ] || name[$t]=$(cat "/proc/$pid/task/$t/comm" 2>/dev/null)
        if [ "$first" = 1 ]; then run0[$t]=$r; wait0[$t]=$w; fi
    done
}
watch_install() {
    local pid=$1 mode=$2
    run0=() run1=() wait0=() wait1=() name=()
    local t0 t1 ticks0 ticks1
    t0=$(now)
    ticks0=$(ticks "$pid")
    sample_threads "$pid" 1
    while [ "$(grep -ac '  installed ' "$(log_file)")" -lt "$files" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        sample_threads "$pid" 0
        sleep 0.1
    done
    t1=$(now)
    sample_threads "$pid" 0
    ticks1=$(ticks "$pid")
    local draw=0 ui=0 lp=0 cs=0 worker=0 worker_wait=0 t r w
    for t in "${!run1[@]}"; do
        r=$((run1[$t] - ${run0[$t]:-0}))
        w=$((wait1[$t] - ${wait0[$t]:-0}))
        if [ "$t" = "$pid" ]; then
            ui=$((ui + r))
        elif [[ "${name[$t]}" == llvmpipe* ]]; then
            lp=$((lp + r))
        elif [[ "${name[$t]}" == wined3d* ]]; then
            cs=$((cs + r))
        elif [ "$r" -gt "$worker" ]; then
            # The install worker: the busiest of the other threads.
            worker=$r
            worker_wait=$w
        fi
    done
    draw=$((ui + lp + cs))
    awk -v wall="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" -v all="$((ticks1 - ticks0))" \
        -v hz="$(getconf CLK_TCK)" -v ui="$ui" -v lp="$lp" -v cs="$cs" -v draw="$draw" -v worker="$worker" \
        -v ww="$worker_wait" -v mode="window $mode" 'BEGIN {
        copy = all / hz - draw / 1e9; if (copy < 0) copy = 0
        blocked = wall - worker / 1e9 - ww / 1e9; if (blocked < 0) blocked = 0
        printf "  %s: copy %.1f s; drawing threads used %.1f CPU-s (UI thread %.1f, llvmpipe %.1f, wined3d_cs %.1f), copying threads %.1f CPU-s; the install worker ran %.1f s, waited %.1f s for a free core, was blocked %.1f s\n",
            mode, wall, draw / 1e9, ui / 1e9, lp / 1e9, cs / 1e9, copy, worker / 1e9, ww / 1e9, blocked }'
}

# One test install; $1 = started (minimised from the start), minimised (once shown), shown,
# listed (shown, with SHA256SUMS) or started-listed (minimised from the start, with SHA256SUMS).
# Prints the copy seconds and those of the sync after it, or fails.
install_once() {
    local mode=$1 helper=""
    : > "$(log_file)"
    rm -f "$dist/SHA256SUMS"
    [[ "$mode" == *listed ]] && cp "$root/SHA256SUMS" "$dist/"
    if [ "$mode" = minimised ]; then
        # The helper polls for the window, so it minimises it as soon as it is shown.
        wine "$HWIN" minimize-shown >/dev/null 2>&1 &
        helper=$!
        sleep 1
    fi
    if [[ "$mode" == started* ]]; then
        WINEDEBUG=-all wine start /wait /min /unix "$dist/VelnariPatchSetup.exe" --silent --test-install \
            "$(winpath "$game")" >/dev/null 2>&1 &
        APP_PID=$!
    else
        start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    fi
    until grep -aq "install ->" "$(log_file)" 2>/dev/null; do
        kill -0 "$APP_PID" 2>/dev/null || fail "the install did not start"
        sleep 0.02
    done
    # The Windows process: the one started with this very program file (by its Windows path
    # when start.exe started it).
    local pid="" p
    for p in $(pgrep -f VelnariPatchSetup); do
        tr '\0' ' ' < "/proc/$p/cmdline" 2>/dev/null |
            grep -qF -e "$dist/VelnariPatchSetup.exe" -e "$dist_on_c\\VelnariPatchSetup.exe" && pid=$p
    done
    [ -n "$pid" ] || fail "installer did not start"
    watch_install "$pid" "$mode" >> "$TEST_ARTIFACTS/threads.txt" || fail "install failed"
    local synced
    synced=$(sync_seconds "$game")

    if [ -n "$helper" ]; then
        wait "$helper" || fail "the window was not minimised"
    fi
    wait_exit "$APP_PID" 600 || fail "install did not end"
    grep -aq "install ok in" "$(log_file)" || fail "install failed"
    if [[ "$mode" == *listed ]]; then
        [ "$(grep -ac '  verified ' "$(log_file)")" -eq "$files" ] || fail "not every archive was verified"
        rm -f "$dist/SHA256SUMS"
    fi
    for f in "$dist"/*.xp3; do cmp -s "$f" "$game/$(basename "$f")" || fail "$(basename "$f") differs"; done
    local s
    s=$(copy_seconds)
    [ -n "$s" ] || fail "no copy time in the log"
    plus "$s" "$synced"
}

# A Windows copier's own clock (the text after "$2 " in its output) plus the sync after it.
windows_copy() { # exe label target [option] archive...
    local exe=$1 label=$2 target=$3 out s options=()
    shift 3
    [[ "$1" == --* ]] && { options=("$1"); shift; }
    out=$(wine "$exe" "${options[@]}" "$(winpath "$target")" "$@" | tr -d '\r')
    s=$(echo "$out" | awk -v l="$label" '$1 == l && $2 ~ /^[0-9.]+$/ { print $2 }')
    [ -n "$s" ] || return 1
    plus "$s" "$(sync_seconds "$target")"
    echo "$out" | awk '$1 == "sha256" { print "sha256", $2 }'
}

# The bench's own rounds keep both cores busy (the shown window draws in software), so each round
# waits until the load average has fallen below VELNARI_BENCH_QUIET (at most five minutes): the
# load printed for it is then what other work adds.
wait_quiet() {
    local limit=${VELNARI_BENCH_QUIET:-1.0} waited=0
    while awk -v l="$(cut -d' ' -f1 /proc/loadavg)" -v m="$limit" 'BEGIN { exit !(l > m) }' && [ "$waited" -lt 300 ]; do
        sleep 10
        waited=$((waited + 10))
    done
}

runs=${VELNARI_BENCH_RUNS:-3}
best_cp="" best_dd="" best_system="" best_each="" best_engine="" best_started="" best_min="" best_shown="" best_listed="" best_started_listed="" best_hash=0
loads=""
args=()
for f in "$dist"/*.xp3; do args+=("$(winpath "$f")"); done
echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
    wait_quiet
    load=$(cut -d' ' -f1 /proc/loadavg)
    loads="$loads${loads:+, }$load"
    clear_targets
    t0=$(now)
    cp "$dist"/*.xp3 "$ref/" && sync -- "$ref"/*.xp3
    cp_s=$(elapsed "$t0" "$(now)")

    clear_targets
    t0=$(now)
    for f in "$dist"/*.xp3; do dd if="$f" of="$ref/$(basename "$f")" bs=8M status=none || fail "dd failed"; done
    sync -- "$ref"/*.xp3
    dd_s=$(elapsed "$t0" "$(now)")

    clear_targets
    system_s=$(windows_copy "$system_copy" copy "$ref" "${args[@]}") || fail "CopyFileExW run failed"
    for f in "$dist"/*.xp3; do cmp -s "$f" "$ref/$(basename "$f")" || fail "CopyFileExW: $(basename "$f") differs"; done

    clear_targets
    each_s=$(windows_copy "$system_copy" copy "$ref" --flush-each "${args[@]}") || fail "CopyFileExW run failed"

    clear_targets
    engine_out=$(windows_copy "$engine" engine "$ref" "${args[@]}") || fail "copy engine run failed"
    for f in "$dist"/*.xp3; do cmp -s "$f" "$ref/$(basename "$f")" || fail "engine: $(basename "$f") differs"; done
    engine_s=$(echo "$engine_out" | head -n 1)
    hash_rate=$(echo "$engine_out" | awk '$1 == "sha256" { print $2 }')
    best_hash=$(awk -v a="$best_hash" -v b="${hash_rate:-0}" 'BEGIN { print (b > a) ? b : a }')

    clear_targets
    started_s=$(install_once started) || exit 1

    clear_targets
    min_s=$(install_once minimised) || exit 1

    clear_targets
    shown_s=$(install_once shown) || exit 1

    clear_targets
    listed_s=$(install_once listed) || exit 1

    clear_targets
    started_listed_s=$(install_once started-listed) || exit 1
    cat "$TEST_ARTIFACTS/threads.txt"
    rm -f "$TEST_ARTIFACTS/threads.txt"

    echo "run $run (load $load, after $(cut -d' ' -f1 /proc/loadavg)): cp+sync ${cp_s}s, dd+sync ${dd_s}s," \
        "CopyFileExW ${system_s}s (each flushed ${each_s}s), engine ${engine_s}s, installer started minimised ${started_s}s, minimised once shown ${min_s}s, shown ${shown_s}s," \
        "with manifest: shown ${listed_s}s, started minimised ${started_listed_s}s"
    best_cp=$(minimum "$best_cp" "$cp_s")
    best_dd=$(minimum "$best_dd" "$dd_s")
    best_system=$(minimum "$best_system" "$system_s")
    best_each=$(minimum "$best_each" "$each_s")
    best_engine=$(minimum "$best_engine" "$engine_s")
    best_started=$(minimum "$best_started" "$started_s")
    best_min=$(minimum "$best_min" "$min_s")
    best_shown=$(minimum "$best_shown" "$shown_s")
    best_listed=$(minimum "$best_listed" "$listed_s")
    best_started_listed=$(minimum "$best_started_listed" "$started_listed_s")
done

row() { # label seconds
    awk -v l="$1" -v s="$2" -v c="$best_cp" -v w="$best_system" -v b="$bytes" \
        'BEGIN { printf "%-32s %7.3f s %7.1f MiB/s %6.2f x cp+sync %6.2f x CopyFileExW\n", l, s, b / s / 1048576, c / s, w / s }'
}
# A ratio to a reference (higher is faster) against its target.
verdict() { # label reference-seconds seconds target
    awk -v l="$1" -v r="$2" -v s="$3" -v t="$4" \
        'BEGIN { printf "%-44s %5.2f (target >= %.2f: %s)\n", l, r / s, t, (r / s >= t) ? "met" : "NOT met" }'
}
echo
echo "data: $bytes bytes in $files archives on $(df --output=fstype "$root" | tail -n 1); best of $runs;" \
    "load average at each round's start: $loads; after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "wall time with the data on the disk (flushes and a final sync included)"
row "cp+sync" "$best_cp"
row "CopyFileExW, flushed at the end" "$best_system"
row "CopyFileExW, each flushed" "$best_each"
row "dd bs=8M + sync" "$best_dd"
row "copy engine alone (no window)" "$best_engine"
row "installer, started minimised" "$best_started"
row "installer, minimised once shown" "$best_min"
row "installer, window shown" "$best_shown"
row "installer shown, with manifest" "$best_listed"
row "started minimised, with manifest" "$best_started_listed"
printf "%-32s %7.1f MiB/s (the SHA-256 alone, one thread, data in memory)\n" "SHA-256 (bcrypt.dll)" "$best_hash"
verdict "engine alone / cp+sync" "$best_cp" "$best_engine" 0.90
verdict "engine alone / CopyFileExW" "$best_system" "$best_engine" 1.00
verdict "engine alone / CopyFileExW each flushed" "$best_each" "$best_engine" 1.00
verdict "installer started minimised / cp+sync" "$best_cp" "$best_started" 0.85
awk -v c="$best_cp" -v s="$best_min" 'BEGIN { printf "%-44s %5.2f (as measured: the first frames are drawn in software while the copy starts)\n", "installer minimised once shown / cp+sync", c / s }'
# With the list the copy goes at the pace of the platform's hash: under Wine that is Wine's bcrypt,
# so the figures say how close the install comes to the hash alone, not what players get.
hash_share() { # label seconds
    awk -v l="$1" -v s="$2" -v b="$bytes" -v h="$best_hash" \
        'BEGIN { printf "%-44s %5.2f (as measured: the install with the list against the hash alone, Wine'"'"'s bcrypt here)\n", l, b / 1048576 / s / h }'
}
awk -v a="$best_started" -v b="$best_started_listed" 'BEGIN { printf "%-44s %5.2f (as measured: Wine'"'"'s bcrypt sets the pace)\n", "with manifest / without (started minimised)", a / b }'
hash_share "with manifest / hash alone (started minimised)" "$best_started_listed"
awk -v a="$best_shown" -v b="$best_listed" 'BEGIN { printf "%-44s %5.2f (as measured: the hash competes with the software drawing for the cores)\n", "with manifest / without (window shown)", a / b }'
awk -v c="$best_cp" -v s="$best_shown" 'BEGIN { printf "%-44s %5.2f (as measured: the window is drawn in software on the cores that copy)\n", "installer shown / cp+sync", c / s }'
echo "(installer times: the log's \"install ->\" to its last \"installed\" line; Windows copiers: their own clock)"

# The player's disk: this shell and every program it starts join a blkio group that holds the
# data's disk to the rate, and each run starts with the archives out of the page cache.
disk_mbs=${VELNARI_BENCH_DISK_MBS:-500}
blkio=/sys/fs/cgroup/blkio
slow_group=$blkio/velnari-bench
own_group=$(awk -F: '$2 == "blkio" { print $3 }' /proc/$$/cgroup)
# Wine processes started inside (its services, when they had ended and come back) keep the group
# until they end.
leave_slow_disk() {
    [ -d "$slow_group" ] || return 0
    echo $$ > "$blkio${own_group%/}/cgroup.procs" 2>/dev/null
    local i
    for i in $(seq 50); do rmdir "$slow_group" 2>/dev/null && return 0; sleep 0.2; done
    echo "the blkio group $slow_group is still in use: $(tr '\n' ' ' < "$slow_group/cgroup.procs")" >&2
}
join_slow_disk() { # MB/s; false, with the reason on stdout, when this machine can't
    local dev parent majmin
    [ "$(id -u)" = 0 ] || { echo "needs root"; return 1; }
    [ -w "$blkio" ] || { echo "needs the blkio controller (cgroup v1) at $blkio"; return 1; }
    dev=$(findmnt -no SOURCE -T "$root")
    [ -b "$dev" ] || { echo "the data is not on a block device ($dev)"; return 1; }
    parent=$(lsblk -no PKNAME "$dev" | head -n 1 | tr -d ' ')
    [ -n "$parent" ] && dev=/dev/$parent
    majmin=$(lsblk -dno MAJ:MIN "$dev" | tr -d ' ')
    mkdir -p "$slow_group" &&
        echo "$majmin $(($1 * 1000000))" > "$slow_group/blkio.throttle.read_bps_device" &&
        echo "$majmin $(($1 * 1000000))" > "$slow_group/blkio.throttle.write_bps_device" &&
        echo $$ > "$slow_group/cgroup.procs" || { echo "could not limit $dev"; leave_slow_disk; return 1; }
}
# Empty targets, and the archives out of the page cache (clean pages only: they were synced
# when they were made), so the next copy reads them from the disk.
clear_targets_cold() {
    clear_targets
    for f in "$dist"/*.xp3; do dd if="$f" iflag=nocache count=0 status=none; done
}
if [ "$disk_mbs" -gt 0 ]; then
    trap 'rc=$?; wineserver -k >/dev/null 2>&1; leave_slow_disk; (exit $rc); harness_finish' EXIT
    if why=$(join_slow_disk "$disk_mbs"); then
        slow_cp="" slow_system="" slow_started="" slow_listed="" slow_loads=""
        for run in $(seq "$runs"); do
            wait_quiet
            slow_loads="$slow_loads${slow_loads:+, }$(cut -d' ' -f1 /proc/loadavg)"
            clear_targets_cold
            t0=$(now)
            cp "$dist"/*.xp3 "$ref/" && sync -- "$ref"/*.xp3
            cp_s=$(elapsed "$t0" "$(now)")
            clear_targets_cold
            system_s=$(windows_copy "$system_copy" copy "$ref" "${args[@]}") || fail "CopyFileExW run failed"
            clear_targets_cold
            started_s=$(install_once started) || exit 1
            clear_targets_cold
            listed_s=$(install_once started-listed) || exit 1
            rm -f "$TEST_ARTIFACTS/threads.txt"
            echo "player's disk, run $run: cp+sync ${cp_s}s, CopyFileExW ${system_s}s, installer started minimised ${started_s}s, with manifest ${listed_s}s"
            slow_cp=$(minimum "$slow_cp" "$cp_s")
            slow_system=$(minimum "$slow_system" "$system_s")
            slow_started=$(minimum "$slow_started" "$started_s")
            slow_listed=$(minimum "$slow_listed" "$listed_s")
        done
        leave_slow_disk
        echo
        echo "on this disk held to $disk_mbs MB/s for reading and writing, archives read from the disk;" \
            "best of $runs; load average at each round's start: $slow_loads"
        # The rows' ratios are to this disk's own cp+sync and CopyFileExW.
        best_cp=$slow_cp
        best_system=$slow_system
        row "cp+sync" "$slow_cp"
        row "CopyFileExW, flushed at the end" "$slow_system"
        row "installer, started minimised" "$slow_started"
        row "started minimised, with manifest" "$slow_listed"
        verdict "installer started minimised / cp+sync" "$slow_cp" "$slow_started" 0.85
        awk -v a="$slow_started" -v b="$slow_listed" 'BEGIN { printf "%-44s %5.2f (as measured: Wine'"'"'s bcrypt sets the pace)\n", "with manifest / without (started minimised)", a / b }'
        hash_share "with manifest / hash alone (started minimised)" "$slow_listed"
    else
        echo
        echo "player's disk ($disk_mbs MB/s) left out: $why"
    fi
fi

frames=${VELNARI_BENCH_FRAMES:-3}
if [ "$frames" -gt 0 ]; then
    echo "what a frame costs here (bench/frame_cost.sh, settled main screen 1920x1080, $frames frames):"
    wine "$VELNARI_WIN64/frame_cost.exe" "$frames" | tr -d '\r' | grep -E '^(cached layer|without cache)' | sed 's/^/  /'
fi
