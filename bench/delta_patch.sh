#!/usr/bin/env bash
# A patch shipped as a delta against the same patch shipped whole, in one run on the same files
# and disk. bench/make_archive_pair.py makes a packed archive of about 330 MiB (700 zlib-compressed
# entries: scripts, pictures, sounds) and its next version (about 5 % of the entries edited and
# compressed again, some inserted, some removed, so that everything after the first change sits
# at another offset). What any patch must carry is the new archive's bytes of the edited and
# inserted entries; the delta (hdiffz -s-64, with zlib and without) is measured against that sum.
#
# Then the installer, started minimised with --test-install as bench/install_speed.sh starts it,
# timed from its start to its exit, best of the rounds, the two kinds of patch taking turns (each
# round the other one first), the game folder holding the old archive as data.xp3 at the start of
# each (put back outside the timing):
#   whole: the program, the new archive and a SHA256SUMS;
#   delta: the program, data.xp3.delta, a PATCHLIST and a SHA256SUMS.
# Every run must end with 0 and leave data.xp3 byte-identical to the new archive. The figures
# also give the log's own time of the install (from its "install ->" line to "installed
# data.xp3": the checks, the copy or rebuild, the flush and the move), without the start of Wine,
# the quarter-second look of the minimised window and the fade-out before the exit, about 3 s
# that both kinds pay alike and that bring the ratio of the times to the exit nearer to 1.
# The peak memory of each is the Windows process's VmHWM (under Wine a Linux process), read
# every 50 ms until it ends; its largest anonymous memory (RssAnon) seen is printed beside it.
#
# A third version, made from the new one as the new one was from the old, gives the row of one
# patch for players of the old and of the new version (make_patch.sh with two bases): its
# download, the zip, against the sum over the two bases of the third version's stored entries
# each base lacks (target at most 1.15 x), whole and less the program and NOTICES.txt, which
# every patch carries (about 10 MB zipped, a quarter of that sum at the bench's size). That
# patch is installed in the rounds too, once on a game of each base ("from 1.1", "from 1.2"),
# each leaving the third version byte-identical, with its time and peak memory held to the delta
# patch's targets against the whole install (of the second version: the same size within a few
# entries).
#
# Targets: the shipped delta at most 1.15 x the must-ship bytes; whole time / delta time at
# least 0.5; the delta's peak memory at most 64 MB above the whole install's. A delta install
# hashes the game's old archive (it must be the one the delta was made from) and the rebuilt
# one, where the whole install hashes only what it copies, and Wine's bcrypt SHA-256 (plain C,
# about 270 MiB/s here) is slower than the copy and the rebuild: at the hash's pace the ratio is
# new / (old + new + delta), about 0.5 (what both pay besides the hash lifts it a little). The
# bench says how near each install comes to the hash alone (copy_engine.exe's figure, as
# bench/install_speed.sh measures it) and so which bound the ratio hit.
#
# The program measured is the one players get, build/release/VelnariPatchSetup.exe (32-bit, run
# by Wine's 32-bit side), and the hash's pace is that of the copy engine bench program of its
# architecture (build/win-i686). The x86_64 build of the same sources (build/win-x86_64) installs
# the same patches in the same rounds for comparison, from patch folders of its own (its own
# program and SHA256SUMS, the same archive and delta), its figures under a heading of their own
# and held to the same targets. Where the machine cannot run 32-bit code the harness falls back
# to the x86_64 build; the bench names the program it ran and leaves the comparison out.
#
# --past-4gib instead proves, once, that an archive past 4 GiB is rebuilt byte-identical: an old
# archive of 4.4 GiB (stored noise entries), a new one with edits near the start, in the middle
# and past the 4 GiB mark and an insertion near the start, a zlib delta, one install, cmp. It
# needs about 15 GB free beside the build tree, and prints its times and the load average; the
# x86_64 build makes the same install after the shipped program.
#
#   bash bench/delta_patch.sh [build-dir]               (after scripts/build.sh)
#   bash bench/delta_patch.sh --past-4gib [build-dir]
#   VELNARI_BENCH_RUNS=1 VELNARI_BENCH_MIB=100 bash bench/delta_patch.sh   (a quick look)
# VELNARI_BENCH_KEEP=1 keeps the working folder (its path is printed) for a look afterwards;
# KEEP_ARTIFACTS=1 keeps the installers' logs in build/harness/artifacts/bench_delta_patch (a
# failed run always keeps them).
set -uo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
past_4gib=0
if [ "${1:-}" = --past-4gib ]; then
    past_4gib=1
    shift
fi
export VELNARI_BUILD=$(realpath "${1:-build}")
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null || exit 1
source tests/harness/lib.sh
# The prefix and the X screen are the bench's own, in its working folder: a test run in the same
# build tree ends by removing every prefix of the harness and stopping the harness's Xvfb.
work=$(mktemp -d "$VELNARI_BUILD/delta-bench.XXXXXX")
TEST_ARTIFACTS="$HARNESS_DIR/artifacts/bench_delta_patch"
rm -rf "$TEST_ARTIFACTS"
mkdir -p "$TEST_ARTIFACTS"
leave() {
    local rc=$?
    wineserver -k >/dev/null 2>&1
    stop_own_screen
    [ -f "$(log_file)" ] && cp "$(log_file)" "$TEST_ARTIFACTS/" 2>/dev/null
    if [ -n "${VELNARI_BENCH_KEEP:-}" ]; then echo "working folder kept: $work"; else rm -rf "$work"; fi
    [ "$rc" -eq 0 ] && [ -z "${KEEP_ARTIFACTS:-}" ] && rm -rf "$TEST_ARTIFACTS"
    return $rc
}
trap leave EXIT
cp -a "$BASE_PREFIX" "$work/prefix" || fail "cannot copy the harness's prefix"
export WINEPREFIX="$work/prefix"
start_own_screen 1920x1080 || fail "no free X display"
hdiffz="$VELNARI_BUILD/tools/hdiffz"
[ -x "$hdiffz" ] || fail "no $hdiffz: run scripts/build.sh"
game="$work/game"
mkdir -p "$game"
echo stub > "$game/Velnari.exe"
# The programs of the run, each with its two patch folders (whole[program], delta[program]) and
# its tree of bench programs: "shipped" is the program under test (the 32-bit build, or the x86_64
# one where the harness fell back to it), "x86_64" the comparison.
declare -A whole delta two tree heading
programs=(shipped)
tree[shipped]=$VELNARI_EXE_TREE
heading[shipped]="$(realpath --relative-to=. "$VELNARI_EXE") ($VELNARI_EXE_KIND)"
x86_64_exe="$VELNARI_WIN64/VelnariPatchSetup.exe"
if [ "$(realpath "$VELNARI_EXE")" != "$(realpath "$x86_64_exe")" ]; then
    programs+=(x86_64)
    tree[x86_64]=$VELNARI_WIN64
    heading[x86_64]="$(realpath --relative-to=. "$x86_64_exe") (the x86_64 build, for comparison)"
fi
tree_info="tree at $(git log -1 --format=%h)$(git diff --quiet HEAD -- install app core 2>/dev/null || echo ' with local changes')"
for prog in "${programs[@]}"; do
    suffix=${prog/#shipped/}
    whole[$prog]="$work/whole${suffix:+-$suffix}"
    delta[$prog]="$work/delta${suffix:+-$suffix}"
    exe=$VELNARI_EXE
    [ "$prog" = x86_64 ] && exe=$x86_64_exe
    mkdir -p "${whole[$prog]}" "${delta[$prog]}"
    # The program as built when the bench started: a rebuild during the run does not change it.
    cp "$exe" "${whole[$prog]}/"
    cp "$exe" "${delta[$prog]}/"
    heading[$prog]="${heading[$prog]} of $(date -r "$exe" '+%F %T')"
done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", b - a }'; }
minimum() { awk -v a="${1:-1e18}" -v b="$2" 'BEGIN { print (b < a) ? b : a }'; }
maximum() { awk -v a="${1:-0}" -v b="$2" 'BEGIN { print (b > a) ? b : a }'; }
load() { uptime | sed 's/.*load average: //'; }
# The load average, with a word when other work keeps the machine busy enough to move figures.
load_note() {
    local l
    l=$(load)
    awk -v l="${l%%,*}" 'BEGIN { exit !(l > 1.5) }' && l="$l (busy: above 1.5)"
    echo "$l"
}
# Each round waits at most a minute for the machine to calm down; then it goes on and says so.
settle() {
    local waited=0
    while awk -v l="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN { exit !(l > 1.5) }' && [ "$waited" -lt 60 ]; do
        sleep 5
        waited=$((waited + 5))
    done
}
size_of() { stat -c %s "$1"; }
digest() { sha256sum -b "$1" | cut -c1-64; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }
# "key value" lines of the generator, as shell variables pair_<key>.
read_pair() { # output
    local key value
    while read -r key value; do printf -v "pair_$key" '%s' "$value"; done <<<"$1"
}

# hdiffz with /usr/bin/time -v: sets DIFF_SECONDS and DIFF_KB (peak resident memory).
run_hdiffz() { # old new delta option...
    local old=$1 new=$2 out=$3 report
    shift 3
    rm -f "$out"
    report=$(/usr/bin/time -v "$hdiffz" "$@" "$old" "$new" "$out" 2>&1 >/dev/null) ||
        fail "hdiffz $* failed: $report"
    DIFF_SECONDS=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' <<<"$report")
    DIFF_KB=$(awk -F': ' '/Maximum resident set size/ { print $2 }' <<<"$report")
}

# The patch folders as the publisher ships them, one pair for each program: the archive and the
# delta are the same file in each (second names), the program and SHA256SUMS their own.
write_whole_patch() { # new-archive
    local prog dir
    for prog in "${programs[@]}"; do
        dir=${whole[$prog]}
        ln -f "$1" "$dir/data.xp3" 2>/dev/null || cp "$1" "$dir/data.xp3"
        (cd "$dir" && sha256sum -b VelnariPatchSetup.exe data.xp3 > SHA256SUMS)
    done
}
write_delta_patch() { # old new delta-file
    local prog dir first=${delta[shipped]}
    cp "$3" "$first/data.xp3.delta"
    printf 'velnari-patch 1\ndata.xp3\t%s\t%s\t%s\t%s\tdata.xp3.delta\n' \
        "$(size_of "$2")" "$(digest "$2")" "$(size_of "$1")" "$(digest "$1")" > "$first/PATCHLIST"
    for prog in "${programs[@]}"; do
        dir=${delta[$prog]}
        if [ "$dir" != "$first" ]; then
            ln -f "$first/data.xp3.delta" "$dir/data.xp3.delta" 2>/dev/null || cp "$first/data.xp3.delta" "$dir/"
            cp "$first/PATCHLIST" "$dir/"
        fi
        (cd "$dir" && sha256sum -b VelnariPatchSetup.exe PATCHLIST data.xp3.delta > SHA256SUMS)
    done
}

# One patch for players of two versions: the version after the new one (its own edits,
# insertions and removals), made by make_patch.sh --from 1.1=old --from 1.2=new --to 1.3, unsigned.
# What any patch for the two must carry is, for each base, the stored bytes of the third
# version's entries that base lacks, summed; the download is the zip, program and all. Sets
# TWO_* for the report.
two_bases_patch() {
    local dir="$work/two-bases" v
    mkdir -p "$dir/1.1" "$dir/1.2" "$dir/1.3"
    ln "$work/old.xp3" "$dir/1.1/data.xp3" && ln "$work/new.xp3" "$dir/1.2/data.xp3" && ln "$work/next.xp3" "$dir/1.3/data.xp3" ||
        fail "cannot link the three versions"
    TWO_LOAD=$(load_note)
    VELNARI_RELEASE="$VELNARI_BUILD/release" VELNARI_HDIFFZ="$hdiffz" bash tools/release/make_patch.sh --unsigned \
        --from "1.1=$dir/1.1" --from "1.2=$dir/1.2" --to 1.3 "$dir/patch" "$dir/1.3/data.xp3" >"$TEST_ARTIFACTS/two-bases.txt" 2>&1 ||
        fail "make_patch.sh with two bases failed: $(cat "$TEST_ARTIFACTS/two-bases.txt")"
    for v in 1.1 1.2; do
        [ -f "$dir/patch/data.xp3.$v.delta" ] || fail "the two-base patch has no delta from $v: $(ls "$dir/patch")"
    done
    TWO_ZIP=$(size_of "$dir/patch.zip")
    TWO_DELTA_11=$(size_of "$dir/patch/data.xp3.1.1.delta") TWO_DELTA_12=$(size_of "$dir/patch/data.xp3.1.2.delta")
    TWO_MUST=$((pair_next_must_ship_from_old + pair_next_must_ship_from_new))
    # The program and NOTICES.txt as zipped, the part of the download no delta holds.
    TWO_REST=$(python3 -c 'import sys, zipfile
print(sum(m.compress_size for m in zipfile.ZipFile(sys.argv[1]).infolist() if not m.filename.endswith(".delta")))' "$dir/patch.zip")
    # The folder as players unpack it, one for each program (its own program and SHA256SUMS);
    # the shipped one is make_patch.sh's own, as built.
    local prog folder
    for prog in "${programs[@]}"; do
        folder="$work/two${prog/#shipped/}"
        rm -rf "$folder"
        cp -a "$dir/patch" "$folder"
        if [ "$prog" = x86_64 ]; then
            cp "$x86_64_exe" "$folder/VelnariPatchSetup.exe"
            (cd "$folder" && sha256sum -b $(sed 's/^[0-9a-f]* [ *]//' SHA256SUMS) > SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS)
        fi
        two[$prog]=$folder
    done
    rm -rf "$dir"
}

# The Windows process of the program started from a folder: under Wine its command line starts
# with the program's Windows path (start.exe's own names it too, further on).
program_pid() { # folder
    local p first
    for p in $(pgrep -f 'VelnariPatchSetup\.exe'); do
        first=$(tr '\0' '\n' 2>/dev/null < "/proc/$p/cmdline" | head -n 1)
        [ "$first" = "$(winpath "$1")\\VelnariPatchSetup.exe" ] && { echo "$p"; return 0; }
    done
    return 1
}

# One test install from a patch folder, started minimised. Sets RUN_SECONDS (start to exit),
# RUN_LOG_SECONDS (the log's "install ->" to "installed data.xp3"), RUN_CODE, RUN_HWM_KB and RUN_ANON_KB.
# Polling reads /proc with the shell's own read: no process is started every 50 ms.
# With sample_space=1, bench/address_space_win32.cpp also watches the program's address space
# (as bench/address_space.sh does) and RUN_SPACE holds its peaks.
sample_space=0
run_install() { # folder [timeout-seconds]
    local folder=$1 limit=${2:-900} t0 starter pid="" key value rest hwm=0 anon=0 polls=0 sampler=""
    RUN_SPACE=
    : > "$(log_file)" 2>/dev/null
    t0=$(now)
    WINEDEBUG=-all wine start /wait /min /unix "$folder/VelnariPatchSetup.exe" --silent --test-install \
        "$(winpath "$game")" >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
    starter=$!
    while kill -0 "$starter" 2>/dev/null; do
        [ -n "$pid" ] || pid=$(program_pid "$folder")
        if [ -n "$pid" ] && [ "$sample_space" = 1 ] && [ -z "$sampler" ]; then
            wine "$VELNARI_EXE_TREE/address_space.exe" VelnariPatchSetup.exe 250 "$pid" 4096 >"$TEST_ARTIFACTS/space.txt" 2>&1 &
            sampler=$!
        fi
        if [ -n "$pid" ]; then
            { while read -r key value rest; do
                case $key in
                    VmHWM:) hwm=$value ;;
                    RssAnon:) [ "$value" -gt "$anon" ] && anon=$value ;;
                esac
            done < "/proc/$pid/status"; } 2>/dev/null
        fi
        sleep 0.05
        polls=$((polls + 1))
        if [ "$polls" -gt $((limit * 20)) ]; then
            kill "$starter" 2>/dev/null
            [ -n "$pid" ] && kill "$pid" 2>/dev/null
            fail "the install from $folder did not end within $limit s"
        fi
    done
    wait "$starter"
    RUN_CODE=$?
    if [ -n "$sampler" ]; then
        for polls in $(seq 100); do kill -0 "$sampler" 2>/dev/null && sleep 0.1; done
        kill "$sampler" 2>/dev/null
        wait "$sampler" 2>/dev/null
        RUN_SPACE=$(tr -d '\r' < "$TEST_ARTIFACTS/space.txt" | awk '{ v[$1] = $2 } END {
            printf "of %s MiB at most %s MiB taken, at least %s MiB left (largest free block %s MiB); Windows: committed %s MiB (private %s), in use %s MiB; VmPeak %s MiB", v["limit_mib"], v["taken_mib"], v["left_mib"], v["largest_free_mib"], v["committed_mib"], v["private_mib"], v["in_use_mib"], v["vm_peak_mib"] }')
    fi
    RUN_SECONDS=$(elapsed "$t0" "$(now)")
    RUN_HWM_KB=$hwm
    RUN_ANON_KB=$anon
    RUN_LOG_SECONDS=$(awk '/  install -> / { split($1, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3] }
        /  installed data\.xp3\r?$/ { split($1, t, ":"); e = t[1] * 3600 + t[2] * 60 + t[3]; if (e < s) e += 86400; printf "%.3f\n", e - s }' \
        "$(log_file)")
    cp "$(log_file)" "$TEST_ARTIFACTS/$(basename "$folder").log" 2>/dev/null
    [ -n "$pid" ] || fail "the program started from $folder was never seen running"
}

# The install from a patch folder must have ended with 0 and left the new archive.
check_install() { # what new-archive
    [ "$RUN_CODE" -eq 0 ] || fail "$1: exit code $RUN_CODE"
    cmp -s "$2" "$game/data.xp3" || fail "$1: data.xp3 is not byte-identical to the new archive"
    [ -z "$(ls -A "$game" | grep -v '^Velnari.exe$\|^data.xp3$')" ] || fail "$1: files left in the game folder: $(ls -A "$game")"
    grep -aq '  install ok in ' "$(log_file)" && [ -n "$RUN_LOG_SECONDS" ] || fail "$1: no \"install ok\" in the log"
}

# The game folder as the player has it before the patch: the old archive, on the disk. "link"
# puts it there as a second name of the same file, no copy: the installer replaces data.xp3 by
# moving its temp file over it, so the old archive keeps its other name.
restore_game() { # old-archive [link]
    rm -f "$game/data.xp3" "$game"/*.hgtmp
    if [ "${2:-}" = link ]; then ln "$1" "$game/data.xp3"; else cp "$1" "$game/data.xp3"; fi
    sync -- "$game/data.xp3"
}

# Another program's test may end every installer on the machine by its name (pkill -9 -f): an
# install killed from outside, before its log's "exit", is run again from the old archive, and
# the figures say how often that happened.
killed_runs=0
install_from() { # folder old-archive what [timeout-seconds [link]]
    local tries
    for tries in 1 2 3 4 5; do
        restore_game "$2" "${5:-}"
        run_install "$1" "${4:-900}"
        if [ "$RUN_CODE" -gt 128 ] && ! tail -n 1 "$(log_file)" | grep -aq '  exit'; then
            killed_runs=$((killed_runs + 1))
            echo "  ($3: killed from outside by signal $((RUN_CODE - 128)) after $RUN_SECONDS s; run again)"
            sleep 2
            continue
        fi
        return 0
    done
    fail "$3: killed from outside five times"
}

# Wine's SHA-256 alone (MiB/s, data in memory, one thread), from the copy engine bench program of
# the program's architecture (its Wine side has its own bcrypt).
hash_rate() { # program
    local scratch="$work/hash-probe"
    mkdir -p "$scratch/out"
    head -c 1M /dev/zero > "$scratch/probe.xp3"
    wine "${tree[$1]}/copy_engine.exe" "$(winpath "$scratch/out")" "$(winpath "$scratch/probe.xp3")" |
        tr -d '\r' | awk '$1 == "sha256" { print $2 }'
    rm -rf "$scratch"
}

past_4gib_proof() {
    local need=$((15 * 1000 * 1000)) free
    free=$(df -k --output=avail "$work" | tail -n 1)
    [ "$free" -ge "$need" ] || fail "--past-4gib needs about 15 GB free beside $work; $((free / 1048576)) GiB are"
    echo "load average at the start: $(load_note)"
    local t0 made
    t0=$(now)
    made=$(python3 bench/make_archive_pair.py --big "$work/old.xp3" "$work/new.xp3") || fail "the generator failed"
    read_pair "$made"
    echo "archives: old $pair_old_bytes bytes ($pair_old_entries stored entries), new $pair_new_bytes bytes;" \
        "edits at $pair_edited_at (the last past 4 GiB), one entry inserted near the start; made in $(elapsed "$t0" "$(now)") s"
    echo "load average before the delta: $(load_note)"
    run_hdiffz "$work/old.xp3" "$work/new.xp3" "$work/data.xp3.delta" -s-64 -c-zlib
    local delta_bytes
    delta_bytes=$(size_of "$work/data.xp3.delta")
    echo "delta (hdiffz -s-64 -c-zlib): $delta_bytes bytes ($(awk -v d="$delta_bytes" -v m="$pair_must_ship" \
        'BEGIN { printf "%.3f", d / m }') x the $pair_must_ship must-ship bytes), made in $DIFF_SECONDS s, peak $((DIFF_KB / 1024)) MiB"
    write_delta_patch "$work/old.xp3" "$work/new.xp3" "$work/data.xp3.delta"
    rm -f "$work/data.xp3.delta"
    sync -- "$work/old.xp3" "$work/new.xp3"
    local prog what
    for prog in "${programs[@]}"; do
        what="install past 4 GiB"
        [ "$prog" = x86_64 ] && what="$what by the x86_64 build"
        echo "program: ${heading[$prog]}"
        echo "load average before the install: $(load_note)"
        # The address space is the shipped 32-bit program's question.
        sample_space=0
        [ "$prog" = x86_64 ] || sample_space=1
        install_from "${delta[$prog]}" "$work/old.xp3" "$what" 3600 link
        echo "install: exit code $RUN_CODE in $RUN_SECONDS s (the log's install ${RUN_LOG_SECONDS:-?} s), peak memory $((RUN_HWM_KB / 1024)) MiB"
        [ "$sample_space" = 1 ] && echo "address space: $RUN_SPACE"
        check_install "$what" "$work/new.xp3"
        grep -aq '  rebuilt data.xp3 from data.xp3.delta' "$(log_file)" || fail "$what: the log does not say data.xp3 was rebuilt"
        echo "result: data.xp3 ($(size_of "$game/data.xp3") bytes) rebuilt byte-identical to the new archive;" \
            "load average after: $(load_note)"
    done
    sample_space=0
}

if [ "$past_4gib" = 1 ]; then
    past_4gib_proof
    exit 0
fi

echo "$(nproc) cores; load average at the start: $(load_note)"
for prog in "${programs[@]}"; do echo "installer: ${heading[$prog]}"; done
echo "($tree_info; the hash alone from $(realpath --relative-to=. "${tree[shipped]}")/copy_engine.exe)"
t0=$(now)
made=$(python3 bench/make_archive_pair.py --target-mib "${VELNARI_BENCH_MIB:-330}" --next "$work/next.xp3" \
    "$work/old.xp3" "$work/new.xp3") || fail "the generator failed"
read_pair "$made"
old_bytes=$pair_old_bytes
new_bytes=$pair_new_bytes
must_ship=$pair_must_ship
echo "archives made in $(elapsed "$t0" "$(now)") s"

# The delta both ways; the smaller one is shipped.
settle
diff_load=$(load_note)
run_hdiffz "$work/old.xp3" "$work/new.xp3" "$work/zlib.delta" -s-64 -c-zlib
zlib_bytes=$(size_of "$work/zlib.delta") zlib_s=$DIFF_SECONDS zlib_kb=$DIFF_KB
run_hdiffz "$work/old.xp3" "$work/new.xp3" "$work/plain.delta" -s-64
plain_bytes=$(size_of "$work/plain.delta") plain_s=$DIFF_SECONDS plain_kb=$DIFF_KB
if [ "$zlib_bytes" -le "$plain_bytes" ]; then
    shipped=zlib shipped_bytes=$zlib_bytes
else
    shipped=uncompressed shipped_bytes=$plain_bytes
fi
two_bases_patch
write_whole_patch "$work/new.xp3"
write_delta_patch "$work/old.xp3" "$work/new.xp3" "$work/$([ "$shipped" = zlib ] && echo zlib || echo plain).delta"
rm -f "$work/zlib.delta" "$work/plain.delta"
sync
wineserver -p  # one warm wineserver for every Windows program of the run

runs=${VELNARI_BENCH_RUNS:-3}
# Per program and kind of patch (keys "program:whole", "program:delta"): the best times to the
# exit and in the log, the highest peaks; per program the best hash rate.
declare -A best best_log hwm anon best_hash
loads=""
for run in $(seq "$runs"); do
    settle
    round_load=$(load_note)
    loads="$loads${loads:+; }$round_load"
    echo "round $run: load average $round_load"
    # Each round the other kind goes first, and the other program, so a drift of the machine's
    # pace falls on all.
    if [ $((run % 2)) = 1 ]; then order="whole delta two-1.1 two-1.2"; else order="two-1.2 two-1.1 delta whole"; fi
    prog_order="${programs[*]}"
    [ $((run % 2)) = 0 ] && prog_order=$(printf '%s\n' "${programs[@]}" | tac | tr '\n' ' ')
    for prog in $prog_order; do
        rate=$(hash_rate "$prog")
        best_hash[$prog]=$(maximum "${best_hash[$prog]:-0}" "${rate:-0}")
        name=""
        [ "$prog" = x86_64 ] && name=" (x86_64 build)"
        for kind in $order; do
            what="$kind install$name, round $run"
            if [ "$kind" = whole ]; then
                install_from "${whole[$prog]}" "$work/old.xp3" "$what"
                check_install "$what" "$work/new.xp3"
            elif [ "$kind" = two-1.1 ] || [ "$kind" = two-1.2 ]; then
                # The two-base patch on a game of 1.1 (the old archive) or of 1.2 (the new one).
                install_from "${two[$prog]}" "$([ "$kind" = two-1.1 ] && echo "$work/old.xp3" || echo "$work/new.xp3")" "$what"
                check_install "$what" "$work/next.xp3"
                grep -aq "  rebuilt data.xp3 from data.xp3.${kind#two-}.delta" "$(log_file)" || fail "$what: no \"rebuilt\" line"
            else
                install_from "${delta[$prog]}" "$work/old.xp3" "$what"
                check_install "$what" "$work/new.xp3"
                grep -aq '  rebuilt data.xp3 from data.xp3.delta' "$(log_file)" || fail "$what: no \"rebuilt\" line"
            fi
            best[$prog:$kind]=$(minimum "${best[$prog:$kind]:-}" "$RUN_SECONDS")
            best_log[$prog:$kind]=$(minimum "${best_log[$prog:$kind]:-}" "$RUN_LOG_SECONDS")
            hwm[$prog:$kind]=$(maximum "${hwm[$prog:$kind]:-0}" "$RUN_HWM_KB")
            anon[$prog:$kind]=$(maximum "${anon[$prog:$kind]:-0}" "$RUN_ANON_KB")
            echo "  $kind$name: exit $RUN_CODE, ${RUN_SECONDS} s to the exit (install ${RUN_LOG_SECONDS} s in the log)," \
                "peak $((RUN_HWM_KB / 1024)) MiB (anonymous $((RUN_ANON_KB / 1024)) MiB), data.xp3 identical"
        done
        echo "  SHA-256 alone$name ${rate:-?} MiB/s"
    done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { # value op target
    awk -v v="$1" -v t="$3" -v op="$2" 'BEGIN { ok = (op == "<=") ? v <= t : v >= t; printf "target %s %s: %s", op, t, ok ? "met" : "NOT met" }'
}
delta_bytes=$(size_of "${delta[shipped]}/data.xp3.delta")
echo
echo "archives: old $old_bytes bytes ($pair_old_entries entries), new $new_bytes bytes ($pair_new_entries entries:" \
    "$pair_edited edited, $pair_inserted inserted, $pair_removed removed)"
echo "must ship (the edited and inserted entries as stored in the new archive): $must_ship bytes ($(mb "$must_ship"))"
echo "delta, hdiffz -s-64 (load average $diff_load):"
printf "  %-14s %10s bytes %6s x must-ship (%s), %5.1f s, peak %4d MiB\n" \
    "-c-zlib" "$zlib_bytes" "$(ratio "$zlib_bytes" "$must_ship")" "$(verdict "$(ratio "$zlib_bytes" "$must_ship")" "<=" 1.15)" \
    "$zlib_s" $((zlib_kb / 1024))
printf "  %-14s %10s bytes %6s x must-ship (%s), %5.1f s, peak %4d MiB\n" \
    "uncompressed" "$plain_bytes" "$(ratio "$plain_bytes" "$must_ship")" "$(verdict "$(ratio "$plain_bytes" "$must_ship")" "<=" 1.15)" \
    "$plain_s" $((plain_kb / 1024))
echo "  smaller: $shipped ($(awk -v z="$zlib_bytes" -v p="$plain_bytes" 'BEGIN { d = z - p; if (d < 0) d = -d; printf "%d bytes apart", d }')), shipped in the delta patch"
echo "two bases: a third version ($pair_next_bytes bytes: $pair_next_edited entries edited, $pair_next_inserted inserted," \
    "$pair_next_removed removed since the new one), one patch for both (make_patch.sh --from 1.1 --from 1.2 --to 1.3; load average $TWO_LOAD):"
echo "  must ship: $pair_next_must_ship_from_old bytes lacking in 1.1 + $pair_next_must_ship_from_new lacking in 1.2 = $TWO_MUST ($(mb "$TWO_MUST"))"
echo "  download (the zip, program and all): $TWO_ZIP bytes, $(ratio "$TWO_ZIP" "$TWO_MUST") x must-ship ($(verdict "$(ratio "$TWO_ZIP" "$TWO_MUST")" "<=" 1.15))"
echo "  less the program and NOTICES.txt, which every patch carries as well ($TWO_REST bytes zipped):" \
    "$((TWO_ZIP - TWO_REST)) bytes, $(ratio "$((TWO_ZIP - TWO_REST))" "$TWO_MUST") x ($(verdict "$(ratio "$((TWO_ZIP - TWO_REST))" "$TWO_MUST")" "<=" 1.15))"
echo "  the deltas as made: $TWO_DELTA_11 bytes from 1.1 + $TWO_DELTA_12 from 1.2, $(ratio "$((TWO_DELTA_11 + TWO_DELTA_12))" "$TWO_MUST") x"
echo "  (its installs on a game of each base: below, as \"from 1.1\" and \"from 1.2\")"
echo
echo "install with --test-install, started minimised, best of $runs; load average at each round's start: $loads;" \
    "now: $(load_note)"
[ "$killed_runs" -gt 0 ] && echo "  ($killed_runs installs were killed from outside during the rounds and run again)"
# The figures of one program, each held to the targets.
report() { # program
    local p=$1 r r_log hash_whole hash_delta bound pace_whole pace_delta diff_mb
    echo "${heading[$p]}:"
    printf "  %-7s %8.3f s to the exit, %8.3f s in the log, peak memory %5d MiB (anonymous %d MiB)\n" \
        whole "${best[$p:whole]}" "${best_log[$p:whole]}" $((hwm[$p:whole] / 1024)) $((anon[$p:whole] / 1024))
    printf "  %-7s %8.3f s to the exit, %8.3f s in the log, peak memory %5d MiB (anonymous %d MiB)\n" \
        delta "${best[$p:delta]}" "${best_log[$p:delta]}" $((hwm[$p:delta] / 1024)) $((anon[$p:delta] / 1024))
    r=$(ratio "${best[$p:whole]}" "${best[$p:delta]}")
    r_log=$(ratio "${best_log[$p:whole]}" "${best_log[$p:delta]}")
    echo "  whole / delta, times to the exit: $r ($(verdict "$r" ">=" 0.5)); the log's install times: $r_log ($(verdict "$r_log" ">=" 0.5))"
    hash_whole=$(awk -v b="$new_bytes" -v h="${best_hash[$p]}" 'BEGIN { printf "%.3f", b / 1048576 / h }')
    hash_delta=$(awk -v b="$((old_bytes + new_bytes + delta_bytes))" -v h="${best_hash[$p]}" 'BEGIN { printf "%.3f", b / 1048576 / h }')
    bound=$(ratio "$hash_whole" "$hash_delta")
    echo "  SHA-256 alone (Wine's bcrypt, $(realpath --relative-to=. "${tree[$p]}")/copy_engine.exe, best of the rounds):" \
        "${best_hash[$p]} MiB/s: the new archive takes it ${hash_whole} s, old + new + delta ${hash_delta} s;" \
        "at the hash's pace whole / delta is $bound"
    pace_whole=$(ratio "$hash_whole" "${best_log[$p:whole]}")
    pace_delta=$(ratio "$hash_delta" "${best_log[$p:delta]}")
    echo "  the log's install times against the hash alone of what each hashes: whole $pace_whole, delta $pace_delta (1 = the hash's pace)"
    # Where the ratio of the log's times stands against what the hash alone allows: at it, the
    # delta costs no more than its extra hashing, and Wine's SHA-256 is the bound it hit.
    awk -v r="$r_log" -v b="$bound" -v w="$pace_whole" -v d="$pace_delta" 'BEGIN {
        share = r / b
        if (share >= 0.95) printf "  bound: %.3f is %.0f %% of the %.3f the hash alone allows: the figure hit Wine'"'"'s SHA-256 bound (the installs go at %.0f %% and %.0f %% of the hash alone)\n", r, share * 100, b, w * 100, d * 100
        else printf "  bound: %.3f is %.0f %% of the %.3f the hash alone allows: the delta install loses more than its extra hashing (the installs go at %.0f %% and %.0f %% of the hash alone)\n", r, share * 100, b, w * 100, d * 100 }'
    diff_mb=$(awk -v a="${hwm[$p:delta]}" -v b="${hwm[$p:whole]}" 'BEGIN { printf "%.1f", (a - b) * 1024 / 1e6 }')
    echo "  peak memory: delta $(awk -v k="${hwm[$p:delta]}" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB, whole" \
        "$(awk -v k="${hwm[$p:whole]}" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }') MB: delta $diff_mb MB more ($(verdict "$diff_mb" "<=" 64))"
    local base kind
    for base in 1.1 1.2; do
        kind=two-$base
        r=$(ratio "${best[$p:whole]}" "${best[$p:$kind]}")
        r_log=$(ratio "${best_log[$p:whole]}" "${best_log[$p:$kind]}")
        diff_mb=$(awk -v a="${hwm[$p:$kind]}" -v b="${hwm[$p:whole]}" 'BEGIN { printf "%.1f", (a - b) * 1024 / 1e6 }')
        printf "  two-base patch from %s: %8.3f s to the exit, %8.3f s in the log, peak memory %5d MiB;" \
            "$base" "${best[$p:$kind]}" "${best_log[$p:$kind]}" $((hwm[$p:$kind] / 1024))
        echo " whole / it $r ($(verdict "$r" ">=" 0.5)), in the log $r_log; $diff_mb MB above whole ($(verdict "$diff_mb" "<=" 64))"
    done
}
for prog in "${programs[@]}"; do report "$prog"; done
if [ "${#programs[@]}" -gt 1 ]; then
    echo "shipped against x86_64 (above 1, the shipped program is the faster or the smaller):"
    for kind in whole delta; do
        echo "  $kind: times to the exit $(ratio "${best[x86_64:$kind]}" "${best[shipped:$kind]}")," \
            "the log's install times $(ratio "${best_log[x86_64:$kind]}" "${best_log[shipped:$kind]}")," \
            "peak memory $(ratio "${hwm[x86_64:$kind]}" "${hwm[shipped:$kind]}")"
    done
fi
