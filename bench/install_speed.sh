#!/usr/bin/env bash
# Install throughput against a plain copy: installs 2 GiB of archives with --test-install
# and, in the same run and onto the same disk, copies the same files with cp followed by
# sync. Prints both throughputs and their ratio (target: at least 0.9). For scale it also
# times dd with 8 MiB blocks and sync: a user-space read/write loop like the installer's,
# whereas cp copies inside the kernel (copy_file_range) where the file system allows it.
# It also times the copy engine alone, without the window: under Wine the window is drawn
# in software on the same cores, which a player's graphics card does instead.
#   bash bench/install_speed.sh [build-dir]     (after scripts/build.sh)
set -uo pipefail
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
cp "$VELNARI_EXE" "$dist/"
echo stub > "$game/Velnari.exe"
mib=${VELNARI_BENCH_MIB:-2048}
echo "making $mib MiB of archives..."
for i in 1 2 3 4; do head -c $((mib / 4))M /dev/urandom > "$dist/data$i.xp3"; done
bytes=$(cat "$dist"/*.xp3 | wc -c)
sync

now() { date +%s.%N; }
rate() { awk -v b="$bytes" -v s="$1" 'BEGIN { printf "%.1f", b / s / 1048576 }'; }

runs=${VELNARI_BENCH_RUNS:-3}
best_cp=""
best_dd=""
best_install=""
best_engine=""
for run in $(seq "$runs"); do
    rm -f "$ref"/*.xp3 "$game"/*.xp3
    sync
    t0=$(now)
    cp "$dist"/*.xp3 "$ref/" && sync
    t1=$(now)
    cp_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

    rm -f "$ref"/*.xp3
    sync
    t0=$(now)
    for f in "$dist"/*.xp3; do dd if="$f" of="$ref/$(basename "$f")" bs=8M status=none || fail "dd failed"; done
    sync
    t1=$(now)
    dd_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')

    rm -f "$ref"/*.xp3
    sync
    args=()
    for f in "$dist"/*.xp3; do args+=("$(winpath "$f")"); done
    engine_s=$(wine "$engine" "$(winpath "$ref")" "${args[@]}" | grep -oE '^engine [0-9.]+' | grep -oE '[0-9.]+')
    [ -n "$engine_s" ] || fail "copy engine run failed"
    sync

    rm -f "$ref"/*.xp3
    sync
    : > "$(log_file)"
    start_app "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 600 || fail "install did not end"
    install_s=$(grep -aoE 'install ok in [0-9.]+s' "$(log_file)" | grep -oE '[0-9.]+' | tail -n 1)
    [ -n "$install_s" ] || fail "install failed"
    for f in "$dist"/*.xp3; do cmp -s "$f" "$game/$(basename "$f")" || fail "$(basename "$f") differs"; done
    echo "run $run: cp+sync ${cp_s}s ($(rate "$cp_s") MiB/s), dd+sync ${dd_s}s ($(rate "$dd_s") MiB/s)," \
        "engine ${engine_s}s ($(rate "$engine_s") MiB/s), installer ${install_s}s ($(rate "$install_s") MiB/s)"
    best_dd=$(awk -v a="${best_dd:-1e9}" -v b="$dd_s" 'BEGIN { print (b < a) ? b : a }')
    best_cp=$(awk -v a="${best_cp:-1e9}" -v b="$cp_s" 'BEGIN { print (b < a) ? b : a }')
    best_engine=$(awk -v a="${best_engine:-1e9}" -v b="$engine_s" 'BEGIN { print (b < a) ? b : a }')
    best_install=$(awk -v a="${best_install:-1e9}" -v b="$install_s" 'BEGIN { print (b < a) ? b : a }')
done

echo "data: $bytes bytes in 4 archives"
echo "reference cp+sync: $(rate "$best_cp") MiB/s (best of $runs)"
echo "dd bs=8M+sync:     $(rate "$best_dd") MiB/s (best of $runs)"
echo "copy engine alone: $(rate "$best_engine") MiB/s (best of $runs; no window, flush included)"
echo "installer:         $(rate "$best_install") MiB/s (best of $runs; the log's install time, 0.1 s steps)"
awk -v c="$best_cp" -v i="$best_install" 'BEGIN { printf "ratio installer/reference (cp): %.2f (target >= 0.90)\n", c / i }'
awk -v c="$best_dd" -v i="$best_install" 'BEGIN { printf "ratio installer/dd: %.2f\n", c / i }'
awk -v c="$best_cp" -v e="$best_engine" 'BEGIN { printf "ratio engine alone/reference (cp): %.2f\n", c / e }'
