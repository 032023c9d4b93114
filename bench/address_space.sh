#!/usr/bin/env bash
# How much of its address space the program under test (the shipped 32-bit one where this
# machine runs 32-bit code) takes at the heaviest states it can reach. A 32-bit program without
# the large-address-aware flag has 2 GiB of it on every Windows; with the flag, 4 GiB on 64-bit
# Windows (and 3 GiB on a 32-bit Windows booted with its user space so enlarged).
#   window:  a normal start (film, language question, music where there is a sound device) on an
#            8K screen (an X screen of 7680x4320) at 300 % (288 DPI), the window asked for at
#            7680x4320, left running for VELNARI_BENCH_SECONDS (default 40) and closed;
#   laa=...: the window again, from a copy of the program with its large-address-aware flag
#            the other way (for a 32-bit program): what the flag changes;
#   install: the same window and scale with --test-install of a patch of two archives
#            (VELNARI_BENCH_MIB in all, default 2048), drawing its install panel all along.
# bench/delta_patch.sh --past-4gib prints the same figures for its rebuild of an archive past
# 4 GiB (started minimised, as that bench starts every install).
#
# For each run, bench/address_space_win32.cpp (built for the program's architecture) looks at the
# process every 100 ms, from its first frame to its end, and prints the peaks. Under Wine a 32-bit
# program shares its address space with Wine's Unix side: the GL driver (Mesa's llvmpipe, with
# LLVM and an 8 MiB stack for each of its threads) and the other Linux libraries are mapped among
# the program's own regions, below 2 GiB when it is not large-address-aware. So the first figures
# count what is really taken of the program's address space (2 GiB, or 4 GiB with the flag): the
# Linux process's mappings there, less what Windows calls free; what is left; and the largest free
# block, which bounds the largest single allocation. Then Windows' own account of the process
# (committed: private, image, mapped; in use: reserved or committed, where Wine counts what it
# leaves to its Unix side as reserved) and the Linux process's VmPeak (every mapping, Wine's
# reservations included) and VmHWM (resident).
#
#   bash bench/address_space.sh [build-dir]     (after scripts/build.sh)
set -uo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."
export VELNARI_BUILD=$(realpath "${1:-build}")
bash tests/harness/setup.sh "$VELNARI_BUILD" >/dev/null || exit 1
source tests/harness/lib.sh
use_fresh_prefix bench_address_space
trap 'rc=$?; wineserver -k >/dev/null 2>&1; stop_own_screen; (exit $rc); harness_finish' EXIT

seconds=${VELNARI_BENCH_SECONDS:-40}
mib=${VELNARI_BENCH_MIB:-2048}
sampler="$VELNARI_EXE_TREE/address_space.exe"
[ -f "$sampler" ] || fail "no $sampler: run scripts/build.sh"
root="$WINEPREFIX/drive_c/velnari-bench"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
: > "$game/Velnari.exe"
# The large-address-aware flag of a program file: "yes" or "no"; with a second argument, sets
# it to that ("yes" or "no") in place.
laa_flag() { # exe [yes|no]
    python3 - "$@" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = struct.unpack_from("<I", data, 0x3C)[0] + 22
flags = struct.unpack_from("<H", data, at)[0]
if len(sys.argv) > 2:
    flags = flags | 0x0020 if sys.argv[2] == "yes" else flags & ~0x0020
    struct.pack_into("<H", data, at, flags)
    open(sys.argv[1], "wb").write(data)
print("yes" if flags & 0x0020 else "no")
PY
}
laa=$(laa_flag "$VELNARI_EXE")
# Where the program's address space ends: what the figures are measured against.
if [ "$laa" = yes ] || [ "$VELNARI_EXE_TREE" = "$VELNARI_WIN64" ]; then limit_mib=4096; else limit_mib=2048; fi
echo "program: $(realpath --relative-to=. "$VELNARI_EXE") ($VELNARI_EXE_KIND) of $(date -r "$VELNARI_EXE" '+%F %T')," \
    "tree at $(git log -1 --format=%h)$(git diff --quiet HEAD -- app core install render screens audio cmake 2>/dev/null || echo ' with local changes');" \
    "large-address-aware: $laa"
echo "machine: $(nproc) cores, load average at the start: $(uptime | sed 's/.*load average: //')"

# The Linux process of the program started from dist (its command line starts with the path
# wine was given).
program_pid() {
    local p first
    for p in $(pgrep -f 'VelnariPatchSetup\.exe'); do
        first=$(tr '\0' '\n' < "/proc/$p/cmdline" 2>/dev/null | head -n 1)
        [ "$first" = "$dist/VelnariPatchSetup.exe" ] && { echo "$p"; return 0; }
    done
    return 1
}

# One run: the program with the arguments, then the sampler on its process (from the first
# frame on) until it ends. Prints one line.
measure() { # what timeout-seconds close-after-seconds(0: let it end) args...
    local what=$1 limit=$2 close_after=$3 out="$TEST_ARTIFACTS/$1-sampler.txt" pid="" key value
    local started sampler_pid client="" closed=0
    shift 3
    : > "$(log_file)" 2>/dev/null
    start_app "$dist/VelnariPatchSetup.exe" "$@"
    started=$SECONDS
    while [ -z "$pid" ] && kill -0 "$APP_PID" 2>/dev/null; do
        pid=$(program_pid) || sleep 0.1
    done
    [ -n "$pid" ] || fail "$what: the program was never seen running"
    wine "$sampler" VelnariPatchSetup.exe 100 "$pid" "$limit_mib" > "$out" 2>&1 &
    sampler_pid=$!
    while kill -0 "$APP_PID" 2>/dev/null; do
        [ -z "$client" ] && client=$(wine "$HWIN" rect 2>/dev/null | tr -d '\r' | awk '$1 == "client" { print $2 "x" $3 }')
        sleep 0.2
        if [ "$close_after" -gt 0 ] && [ "$closed" -eq 0 ] && [ $((SECONDS - started)) -ge "$close_after" ]; then
            wine "$HWIN" close >/dev/null 2>&1
            closed=1
        fi
        [ $((SECONDS - started)) -gt "$limit" ] && { kill "$APP_PID"; fail "$what: still running after $limit s"; }
    done
    wait "$APP_PID"
    local code=$? waited=0
    while kill -0 "$sampler_pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    kill "$sampler_pid" 2>/dev/null
    wait "$sampler_pid" 2>/dev/null
    tr -d '\r' < "$out" > "$out.txt" && mv "$out.txt" "$out"
    grep -q '^linux_samples [1-9]' "$out" || fail "$what: no sample of the address space: $(cat "$out")"
    local -A s
    while read -r key value; do s[$key]=$value; done < "$out"
    printf '%-8s exit %d, client %s: of %s MiB at most %s MiB taken, at least %s MiB left (largest free block %s MiB);' \
        "$what" "$code" "${client:-?}" "${s[limit_mib]}" "${s[taken_mib]}" "${s[left_mib]}" "${s[largest_free_mib]}"
    printf ' Windows: committed %s MiB (private %s, image %s, mapped %s), in use %s MiB; Linux: VmPeak %s MiB, VmHWM %s MiB (%s samples)\n' \
        "${s[committed_mib]}" "${s[private_mib]}" "${s[image_mib]}" "${s[mapped_mib]}" "${s[in_use_mib]}" \
        "${s[vm_peak_mib]}" "${s[vm_hwm_mib]}" "${s[samples]}"
    cp "$(log_file)" "$TEST_ARTIFACTS/$what.log" 2>/dev/null
}

wineserver -k >/dev/null 2>&1
wineserver -w
start_own_screen 7680x4320 || fail "no X screen of 7680x4320"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 288 /f >/dev/null 2>&1 || fail "LogPixels not set"

measure window 300 "$seconds" --size 7680x4320
# The same window from a copy with the flag the other way, for what the flag changes (a 32-bit
# program only).
if [ "$VELNARI_EXE_TREE" != "$VELNARI_WIN64" ]; then
    program=$dist/VelnariPatchSetup.exe
    if [ "$laa" = yes ]; then other=no other_limit=2048; else other=yes other_limit=4096; fi
    laa_flag "$program" "$other" >/dev/null
    saved_limit=$limit_mib limit_mib=$other_limit
    measure "laa=$other" 300 "$seconds" --size 7680x4320
    limit_mib=$saved_limit
    cp "$VELNARI_EXE" "$dist/"
fi

half=$((mib / 2))
truncate -s "${half}M" "$dist/data.xp3"
truncate -s "$((mib - half))M" "$dist/patch01.xp3"
: > "$game/data.xp3"
measure install 900 0 --size 7680x4320 --lang sc --test-install "$(winpath "$game")"
grep -aq '  install ok in ' "$TEST_ARTIFACTS/install.log" || fail "install: no \"install ok\" in the log"
echo "load average at the end: $(uptime | sed 's/.*load average: //')"
