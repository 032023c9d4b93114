#!/usr/bin/env bash
# Two test installs at the same time, each into its own game folder, both finish: the mode
# takes no single-instance lock, so neither refuses the other. The first install is held in
# its first write by strace (the write into its temporary file waits until strace lets go),
# the second installs meanwhile, and only then the first is let go: the two overlap by
# construction, whatever the machine's load.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix test_install_together

root="$WINEPREFIX/drive_c/velnari-e2e"
dist="$root/dist"
mkdir -p "$dist" "$root/game1" "$root/game2"
cp "$VELNARI_EXE" "$dist/"
head -c 20M /dev/urandom > "$dist/data.xp3"
head -c 5000 /dev/urandom > "$dist/patch1.xp3"
for g in game1 game2; do echo stub > "$root/$g/Velnari.exe"; done
temp1="$root/game1/data.xp3.hgtmp"

# The wineserver and the desktop process run outside strace (see road_close_installing.sh).
# Only the first installer's writes into its temporary file are held; ending strace lets them
# go. Hence no --seccomp-bpf here (its filter would stay behind and fail every later write of
# the released installer), -I1 so that strace ends on SIGTERM, and a shell between strace and
# the installer so that the signal strace passes on to its own child does not end the installer.
wineserver -p
wine "$HWIN" find >/dev/null 2>&1
strace -f -qq -I1 -o /dev/null -P "$temp1" -e trace=write,pwrite64 \
    -e inject=write,pwrite64:delay_enter=300000000 \
    sh -c 'wine "$@"; :' sh "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$root/game1")" \
    >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
tracer=$!
trap 'rc=$?; kill "$tracer" 2>/dev/null; (exit $rc); harness_finish' EXIT
wait_log '  install -> .*\\game1 ' 60 || fail "the first install did not start"
for _ in $(seq 300); do [ -e "$temp1" ] && break; sleep 0.1; done
[ -e "$temp1" ] || fail "the first install made no temporary file"

wine "$dist/VelnariPatchSetup.exe" --silent --test-install "$(winpath "$root/game2")" \
    >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
second=$!
wait_exit "$second" 120 || fail "the second test install did not end by itself"
[ "$EXIT_CODE" -eq 0 ] || fail "second install: exit code $EXIT_CODE"
grep -aq '  install -> .*\\game2 ' "$(log_file)" || fail "the second test install was refused"
[ "$(grep -ac '  install ok in ' "$(log_file)")" -eq 1 ] || fail "the second install did not succeed"
[ -e "$temp1" ] || fail "the first install was not held in its copy"

# Let the first go; the log tells when it has ended.
kill "$tracer"
for _ in $(seq 600); do [ "$(grep -ac '  exit' "$(log_file)")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -ac '  exit' "$(log_file)")" -ge 2 ] || fail "the first test install did not end"
[ "$(grep -ac '  install ok in ' "$(log_file)")" -eq 2 ] || fail "the first install did not succeed"
for g in game1 game2; do
    for f in data.xp3 patch1.xp3; do cmp -s "$dist/$f" "$root/$g/$f" || fail "$g/$f differs"; done
    ls "$root/$g" | grep -q 'hgtmp\|hgpatch_probe' && fail "temporary files left in $g: $(ls "$root/$g")"
done
echo "two test installs together ok"
