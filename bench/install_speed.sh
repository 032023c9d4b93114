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
#
# The program measured is the one players get, build/release/VelnariPatchSetup.exe (32-bit, run
# by Wine's 32-bit side), and the bench programs beside it (the copy engine alone, CopyFileExW,
# the frame cost) are that architecture's, from build/win-i686: every row and target without a
# prefix is the shipped program's. The x86_64 build of the same sources (build/win-x86_64) runs in
# the same rounds for comparison, in a folder of its own holding the same archives (second names,
# no copy): its rows start with "x86_64", its CopyFileExW row is its own architecture's, and its
# ratios are to the same cp+sync and the shipped architecture's CopyFileExW. Where the machine
# cannot run 32-bit code the harness falls back to the x86_64 build, the bench says so in its
# first line and the comparison is left out.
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
# The programs of the run, each with its folder and bench programs: "shipped" is the program under
# test (the 32-bit build, or the x86_64 one where the harness fell back to it), "x86_64" the
# comparison.
declare -A folder tree label
kinds=(shipped)
folder[shipped]=$dist
tree[shipped]=$VELNARI_EXE_TREE
label[shipped]=""
x86_64_exe="$VELNARI_WIN64/VelnariPatchSetup.exe"
if [ "$(realpath "$VELNARI_EXE")" != "$(realpath "$x86_64_exe")" ]; then
    kinds+=(x86_64)
    folder[x86_64]="$root/dist-x86_64"
    tree[x86_64]=$VELNARI_WIN64
    label[x86_64]="x86_64 "
    mkdir -p "${folder[x86_64]}"
    cp "$x86_64_exe" "${folder[x86_64]}/"
fi
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"
mib=${VELNARI_BENCH_MIB:-2048}
echo "making $mib MiB of archives..."
for i in 1 2 3 4; do head -c $((mib / 4))M /dev/urandom > "$dist/data$i.xp3"; done
[ -n "${folder[x86_64]:-}" ] && ln "$dist"/*.xp3 "${folder[x86_64]}/"
bytes=$(cat "$dist"/*.xp3 | wc -c)
files=$(ls "$dist"/*.xp3 | wc -l)
echo "program: $(realpath --relative-to=. "$VELNARI_EXE") ($VELNARI_EXE_KIND), bench programs from" \
    "$(realpath --relative-to=. "${tree[shipped]}")"
[ -n "${folder[x86_64]:-}" ] && echo "compared with: $(realpath --relative-to=. "$x86_64_exe")" \
    "(the x86_64 build), bench programs from $(realpath --relative-to=. "$VELNARI_WIN64"); rows \"x86_64 ...\""
[ -n "${folder[x86_64]:-}" ] || echo "no comparison with the x86_64 build: it is the program under test here"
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
# listed (shown, with SHA256SUMS) or started-listed (minimised from the start, with SHA256SUMS);
# $2 = the program (shipped or x86_64). Prints the copy seconds and those of the sync after it,
# or fails.
install_once() {
    local mode=$1 kind=$2 helper=""
    local dist=${folder[$kind]}
    # The folder as Windows names it on drive C:, which start.exe passes on to the program.
    local dist_on_c="C:$(echo "${dist#"$WINEPREFIX"/drive_c}" | sed 's|/|\\|g')"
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
        tr '\0' ' ' 2>/dev/null < "/proc/$p/cmdline" |
            grep -qF -e "$dist/VelnariPatchSetup.exe" -e "$dist_on_c\\VelnariPatchSetup.exe" && pid=$p
    done
    [ -n "$pid" ] || fail "installer did not start"
    watch_install "$pid" "$mode${label[$kind]:+ (x86_64 build)}" >> "$TEST_ARTIFACTS/threads.txt" ||
        fail "install failed (${label[$kind]:-shipped }program, $mode)"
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
best_cp="" best_dd=""
# Best of the rounds per program: best[kind:row] seconds, hash_mibs[kind] MiB/s.
declare -A best hash_mibs
keep() { best[$1]=$(minimum "${best[$1]:-}" "$2"); }
loads=""
args=()
for f in "$dist"/*.xp3; do args+=("$(winpath "$f")"); done
modes="started minimised shown listed started-listed"
echo "$(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
    wait_quiet
    load=$(cut -d' ' -f1 /proc/loadavg)
    loads="$loads${loads:+, }$load"
    # Each round the other program goes first at every step, so a drift of the machine's pace
    # falls on both.
    order="${kinds[*]}"
    [ $((run % 2)) = 0 ] && order=$(printf '%s\n' "${kinds[@]}" | tac | tr '\n' ' ')
    clear_targets
    t0=$(now)
    cp "$dist"/*.xp3 "$ref/" && sync -- "$ref"/*.xp3
    cp_s=$(elapsed "$t0" "$(now)")

    clear_targets
    t0=$(now)
    for f in "$dist"/*.xp3; do dd if="$f" of="$ref/$(basename "$f")" bs=8M status=none || fail "dd failed"; done
    sync -- "$ref"/*.xp3
    dd_s=$(elapsed "$t0" "$(now)")
    summary="cp+sync ${cp_s}s, dd+sync ${dd_s}s"
    best_cp=$(minimum "$best_cp" "$cp_s")
    best_dd=$(minimum "$best_dd" "$dd_s")

    declare -A got=()
    for kind in $order; do
        clear_targets
        got[$kind:system]=$(windows_copy "${tree[$kind]}/system_copy.exe" copy "$ref" "${args[@]}") ||
            fail "CopyFileExW run failed (${tree[$kind]})"
        for f in "$dist"/*.xp3; do cmp -s "$f" "$ref/$(basename "$f")" || fail "CopyFileExW: $(basename "$f") differs"; done
    done
    # CopyFileExW with each copy flushed, only the shipped architecture's: the engine's yardstick.
    clear_targets
    got[shipped:each]=$(windows_copy "${tree[shipped]}/system_copy.exe" copy "$ref" --flush-each "${args[@]}") ||
        fail "CopyFileExW run failed"

    for kind in $order; do
        clear_targets
        engine_out=$(windows_copy "${tree[$kind]}/copy_engine.exe" engine "$ref" "${args[@]}") ||
            fail "copy engine run failed (${tree[$kind]})"
        for f in "$dist"/*.xp3; do cmp -s "$f" "$ref/$(basename "$f")" || fail "engine: $(basename "$f") differs"; done
        got[$kind:engine]=$(echo "$engine_out" | head -n 1)
        hash_rate=$(echo "$engine_out" | awk '$1 == "sha256" { print $2 }')
        hash_mibs[$kind]=$(awk -v a="${hash_mibs[$kind]:-0}" -v b="${hash_rate:-0}" 'BEGIN { print (b > a) ? b : a }')
    done

    for mode in $modes; do
        for kind in $order; do
            clear_targets
            got[$kind:$mode]=$(install_once "$mode" "$kind") || exit 1
        done
    done
    cat "$TEST_ARTIFACTS/threads.txt"
    rm -f "$TEST_ARTIFACTS/threads.txt"

    echo "run $run (load $load, after $(cut -d' ' -f1 /proc/loadavg)): $summary"
    for kind in "${kinds[@]}"; do
        echo "  ${label[$kind]:-shipped }program: CopyFileExW ${got[$kind:system]}s${got[$kind:each]:+ (each flushed ${got[$kind:each]}s)}," \
            "engine ${got[$kind:engine]}s, installer started minimised ${got[$kind:started]}s," \
            "minimised once shown ${got[$kind:minimised]}s, shown ${got[$kind:shown]}s," \
            "with manifest: shown ${got[$kind:listed]}s, started minimised ${got[$kind:started-listed]}s"
    done
    for key in "${!got[@]}"; do keep "$key" "${got[$key]}"; done
    unset got
done
best_system=${best[shipped:system]}

row() { # label seconds
    awk -v l="$1" -v s="$2" -v c="$best_cp" -v w="$best_system" -v b="$bytes" \
        'BEGIN { printf "%-40s %7.3f s %7.1f MiB/s %6.2f x cp+sync %6.2f x CopyFileExW\n", l, s, b / s / 1048576, c / s, w / s }'
}
# A ratio to a reference (higher is faster) against its target.
verdict() { # label reference-seconds seconds target
    awk -v l="$1" -v r="$2" -v s="$3" -v t="$4" \
        'BEGIN { printf "%-54s %5.2f (target >= %.2f: %s)\n", l, r / s, t, (r / s >= t) ? "met" : "NOT met" }'
}
# A ratio given as measured, with what it says.
measured() { # label numerator denominator note
    awk -v l="$1" -v a="$2" -v b="$3" -v n="$4" 'BEGIN { printf "%-54s %5.2f (as measured: %s)\n", l, a / b, n }'
}
# With the list the copy goes at the pace of the platform's hash: under Wine that is Wine's bcrypt,
# so the figures say how close the install comes to the hash alone, not what players get.
hash_share() { # label seconds MiB/s
    awk -v l="$1" -v s="$2" -v b="$bytes" -v h="$3" \
        'BEGIN { printf "%-54s %5.2f (as measured: the install with the list against the hash alone, Wine'"'"'s bcrypt here)\n", l, b / 1048576 / s / h }'
}
echo
echo "data: $bytes bytes in $files archives on $(df --output=fstype "$root" | tail -n 1); best of $runs;" \
    "load average at each round's start: $loads; after: $(cut -d' ' -f1-3 /proc/loadavg)"
compared=""
[ -n "${folder[x86_64]:-}" ] && compared='; rows "x86_64 ...": the x86_64 build and the bench programs of its tree'
echo "program: $(realpath --relative-to=. "$VELNARI_EXE") ($VELNARI_EXE_KIND); CopyFileExW and the copy engine" \
    "from $(realpath --relative-to=. "${tree[shipped]}")$compared"
echo "wall time with the data on the disk (flushes and a final sync included)"
row "cp+sync" "$best_cp"
row "CopyFileExW, flushed at the end" "${best[shipped:system]}"
row "CopyFileExW, each flushed" "${best[shipped:each]}"
row "dd bs=8M + sync" "$best_dd"
for kind in "${kinds[@]}"; do
    l=${label[$kind]}
    [ "$kind" = shipped ] || row "${l}CopyFileExW, flushed at the end" "${best[$kind:system]}"
    row "${l}copy engine alone (no window)" "${best[$kind:engine]}"
    row "${l}installer, started minimised" "${best[$kind:started]}"
    row "${l}installer, minimised once shown" "${best[$kind:minimised]}"
    row "${l}installer, window shown" "${best[$kind:shown]}"
    row "${l}installer shown, with manifest" "${best[$kind:listed]}"
    row "${l}started minimised, with manifest" "${best[$kind:started-listed]}"
    printf "%-40s %7.1f MiB/s (the SHA-256 alone, one thread, data in memory)\n" "${l}SHA-256 (bcrypt.dll)" "${hash_mibs[$kind]}"
done
for kind in "${kinds[@]}"; do
    l=${label[$kind]}
    # The x86_64 build's engine is held against its own architecture's CopyFileExW as well.
    verdict "${l}engine alone / cp+sync" "$best_cp" "${best[$kind:engine]}" 0.90
    verdict "${l}engine alone / CopyFileExW" "$best_system" "${best[$kind:engine]}" 1.00
    [ "$kind" = shipped ] &&
        verdict "engine alone / CopyFileExW each flushed" "${best[shipped:each]}" "${best[shipped:engine]}" 1.00
    [ "$kind" = shipped ] ||
        verdict "${l}engine alone / ${l}CopyFileExW" "${best[$kind:system]}" "${best[$kind:engine]}" 1.00
    verdict "${l}installer started minimised / cp+sync" "$best_cp" "${best[$kind:started]}" 0.85
    measured "${l}installer minimised once shown / cp+sync" "$best_cp" "${best[$kind:minimised]}" \
        "the first frames are drawn in software while the copy starts"
    measured "${l}with manifest / without (started minimised)" "${best[$kind:started]}" "${best[$kind:started-listed]}" \
        "Wine's bcrypt sets the pace"
    hash_share "${l}with manifest / hash alone (started minimised)" "${best[$kind:started-listed]}" "${hash_mibs[$kind]}"
    measured "${l}with manifest / without (window shown)" "${best[$kind:shown]}" "${best[$kind:listed]}" \
        "the hash competes with the software drawing for the cores"
    measured "${l}installer shown / cp+sync" "$best_cp" "${best[$kind:shown]}" \
        "the window is drawn in software on the cores that copy"
done
if [ -n "${folder[x86_64]:-}" ]; then
    measured "shipped / x86_64, installer started minimised" "${best[x86_64:started]}" "${best[shipped:started]}" \
        "above 1, the shipped program is the faster"
    measured "shipped / x86_64, copy engine alone" "${best[x86_64:engine]}" "${best[shipped:engine]}" \
        "above 1, the shipped program is the faster"
fi
echo "(installer times: the log's \"install ->\" to its last \"installed\" line; Windows copiers: their own clock)"

# The player's disk: this shell and every program it starts join a blkio group that holds the
# data's disk to the rate, and each run starts with the archives out of the page cache.
disk_mbs=${VELNARI_BENCH_DISK_MBS:-500}
blkio=/sys/fs/cgroup/blkio
# A group of this run's own: two runs in one group would share its rate.
slow_group=$blkio/velnari-bench.$$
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
        slow_cp="" slow_system="" slow_loads=""
        declare -A slow got_slow
        for run in $(seq "$runs"); do
            wait_quiet
            slow_loads="$slow_loads${slow_loads:+, }$(cut -d' ' -f1 /proc/loadavg)"
            order="${kinds[*]}"
            [ $((run % 2)) = 0 ] && order=$(printf '%s\n' "${kinds[@]}" | tac | tr '\n' ' ')
            clear_targets_cold
            t0=$(now)
            cp "$dist"/*.xp3 "$ref/" && sync -- "$ref"/*.xp3
            cp_s=$(elapsed "$t0" "$(now)")
            clear_targets_cold
            system_s=$(windows_copy "${tree[shipped]}/system_copy.exe" copy "$ref" "${args[@]}") || fail "CopyFileExW run failed"
            line="player's disk, run $run: cp+sync ${cp_s}s, CopyFileExW ${system_s}s"
            slow_cp=$(minimum "$slow_cp" "$cp_s")
            slow_system=$(minimum "$slow_system" "$system_s")
            for mode in started started-listed; do
                for kind in $order; do
                    clear_targets_cold
                    s=$(install_once "$mode" "$kind") || exit 1
                    slow[$kind:$mode]=$(minimum "${slow[$kind:$mode]:-}" "$s")
                    got_slow[$kind:$mode]=$s
                done
            done
            for kind in "${kinds[@]}"; do
                line="$line, ${label[$kind]}installer started minimised ${got_slow[$kind:started]}s, with manifest ${got_slow[$kind:started-listed]}s"
            done
            rm -f "$TEST_ARTIFACTS/threads.txt"
            echo "$line"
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
        for kind in "${kinds[@]}"; do
            row "${label[$kind]}installer, started minimised" "${slow[$kind:started]}"
            row "${label[$kind]}started minimised, with manifest" "${slow[$kind:started-listed]}"
        done
        for kind in "${kinds[@]}"; do
            l=${label[$kind]}
            verdict "${l}installer started minimised / cp+sync" "$slow_cp" "${slow[$kind:started]}" 0.85
            measured "${l}with manifest / without (started minimised)" "${slow[$kind:started]}" \
                "${slow[$kind:started-listed]}" "Wine's bcrypt sets the pace"
            hash_share "${l}with manifest / hash alone (started minimised)" "${slow[$kind:started-listed]}" "${hash_mibs[$kind]}"
        done
    else
        echo
        echo "player's disk ($disk_mbs MB/s) left out: $why"
    fi
fi

frames=${VELNARI_BENCH_FRAMES:-3}
if [ "$frames" -gt 0 ]; then
    echo "what a frame costs here (bench/frame_cost.sh, settled main screen 1920x1080, $frames frames):"
    for kind in "${kinds[@]}"; do
        echo "  ${label[$kind]:-shipped }program's drawing ($(realpath --relative-to=. "${tree[$kind]}")/frame_cost.exe):"
        wine "${tree[$kind]}/frame_cost.exe" "$frames" | tr -d '\r' | grep -E '^(cached layer|without cache)' | sed 's/^/    /'
    done
fi
