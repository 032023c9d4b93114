#!/usr/bin/env bash
# Runs one GoogleTest program of the Windows build in its own prefix copy.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
exe=$1
shift
# Named after its tree too: each architecture's tree has a win_tests.exe.
use_fresh_prefix "$(basename "$exe" .exe)-$(basename "$(dirname "$exe")")"
report="$TEST_ARTIFACTS/report.xml"
# The delta rebuild's tests need a delta the publisher's tool made, which only runs natively: an
# old archive, its new version (an edit, an insertion and a removal) and the delta between them.
if [ -x "$VELNARI_BUILD/tools/hdiffz" ]; then
    delta="$TEST_ARTIFACTS/delta"
    mkdir -p "$delta"
    head -c 40M /dev/urandom > "$delta/old.xp3"
    { head -c 9M "$delta/old.xp3"; head -c 1200K /dev/urandom; tail -c +$((9 * 1048576 + 500001)) "$delta/old.xp3" | head -c 25M
      tail -c 5M "$delta/old.xp3"; } > "$delta/new.xp3"
    "$VELNARI_BUILD/tools/hdiffz" -s-64 -c-zlib "$delta/old.xp3" "$delta/new.xp3" "$delta/new.delta" > /dev/null &&
        export VELNARI_DELTA_DIR="$(winpath "$delta")"
fi
wine "$exe" --gtest_output="xml:$(winpath "$report")" "$@"
code=$?
# On a loaded machine Wine's teardown after the program has returned can outlast the one second
# the server grants a dying process (it then sends SIGKILL) or die in the GL driver's exit
# handlers. The report is written before that teardown, so it holds the verdict of the tests.
if [ "$code" -gt 128 ] && [ -s "$report" ] && grep -q '<testsuites ' "$report" &&
    ! grep -Eq '<testsuites [^>]*(failures|errors)="[1-9]' "$report"; then
    echo "wine ended by signal $((code - 128)) after every test had passed" | tee -a "$TEST_ARTIFACTS/teardown-signals.txt"
    code=0
fi
exit "$code"
