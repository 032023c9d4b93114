#!/usr/bin/env bash
# Runs one GoogleTest program of the Windows build in its own prefix copy.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
exe=$1
shift
use_fresh_prefix "$(basename "$exe" .exe)"
report="$TEST_ARTIFACTS/report.xml"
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
