#!/usr/bin/env bash
# Every archive reaches the disk before it replaces the old one: the installer's own system
# calls, traced with strace during a test install of three archives, hold an fsync of each
# archive's temporary file while that file still has its temporary name (after the move the
# same descriptor would name the archive itself). Without it a power cut after the move could
# leave a "replaced" archive empty or partly zero.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_flush

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
head -c 20M /dev/urandom > "$dist/data.xp3"
head -c 3M /dev/urandom > "$dist/patch1.xp3"
head -c 5000 /dev/urandom > "$dist/Patch2.XP3"
head -c 1M /dev/urandom > "$game/data.xp3"
echo stub > "$game/Velnari.exe"
trace="$TEST_ARTIFACTS/syscalls.txt"

# The wineserver runs outside strace, which then follows only the installer's threads; the
# desktop process comes up before the trace starts (see road_close_installing.sh).
wineserver -p
wine "$HWIN" find >/dev/null 2>&1
strace -f -qq --seccomp-bpf -y -o "$trace" -e trace=fsync,fdatasync \
    wine "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$game")" \
    >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
tracer=$!
trap 'rc=$?; kill "$tracer" 2>/dev/null; wait "$tracer" 2>/dev/null; (exit $rc); harness_finish' EXIT
# strace stays with the service processes the start brings up: the log's last line tells when
# the installer itself has ended.
wait_log '  exit' 120 || fail "test install did not end by itself"
grep -aq '  install ok in ' "$(log_file)" || fail "install did not succeed"
for f in data.xp3 patch1.xp3 Patch2.XP3; do
    cmp -s "$dist/$f" "$game/$f" || fail "$f differs after install"
    grep -aqE "^[0-9]+ +f(data)?sync\([0-9]+<$game/$f\.hgtmp>\) = 0" "$trace" ||
        fail "no flush of $f.hgtmp before its move; traced: $(grep -ac sync "$trace") flushes"
done
echo "install flush ok"
