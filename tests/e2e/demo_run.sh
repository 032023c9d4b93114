#!/usr/bin/env bash
# The demo of the run command from nothing, as a new user meets it: a new, empty demo folder
# (no prefix, no log) and no display. It must end with 0, say where the screenshots and the log
# are, leave a screenshot of the drawn window and the log of a whole run, and a patch folder with
# its SHA256SUMS.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
demo_script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/demo.sh"

TEST_ARTIFACTS="$HARNESS_DIR/artifacts/demo_run"
demo="$HARNESS_DIR/roots/demo_run"
rm -rf "$TEST_ARTIFACTS" "$demo"
mkdir -p "$TEST_ARTIFACTS"
finish() {
    local rc=$?
    WINEPREFIX="$demo/prefix" wineserver -k >/dev/null 2>&1 || true
    rm -rf "$demo"
    [ "$rc" -eq 0 ] && [ -z "${KEEP_ARTIFACTS:-}" ] && rm -rf "$TEST_ARTIFACTS"
    return $rc
}
trap finish EXIT
out="$TEST_ARTIFACTS/demo-output.txt"
demo_fail() {
    echo "FAIL: $*" >&2
    echo "--- demo output:" >&2
    cat "$out" >&2
    [ -f "${log:-}" ] && { echo "--- log:" >&2; cat "$log" >&2; }
    exit 1
}

env -u DISPLAY timeout 240 bash "$demo_script" "$VELNARI_BUILD" "$demo" >"$out" 2>&1
code=$?
[ "$code" -eq 0 ] || demo_fail "demo exited with $code"

shots=$(sed -n 's/^screenshots: //p' "$out" | tail -n 1)
log=$(sed -n 's/^log: //p' "$out" | tail -n 1)
[ -n "$shots" ] || demo_fail "no 'screenshots: PATH' line"
[ -n "$log" ] || demo_fail "no 'log: PATH' line"
# Only what this run made counts: both lie inside the new demo folder.
case "$shots" in "$demo"/*) ;; *) demo_fail "screenshots outside the demo folder: $shots" ;; esac
case "$log" in "$demo"/*) ;; *) demo_fail "log outside the demo folder: $log" ;; esac
[ -d "$shots" ] || demo_fail "no screenshot folder $shots"
[ -f "$log" ] || demo_fail "no log $log"

# At least one screenshot is of the drawn window: window-sized and of many colours (a window
# Direct2D never drew into is one flat colour).
drawn=""
for png in "$shots"/*.png; do
    [ -s "$png" ] || continue
    read -r w h colours < <(/usr/bin/identify -format '%w %h %k\n' "$png" 2>/dev/null) || continue
    echo "$(basename "$png"): ${w}x${h}, $colours colours"
    [ "$w" -ge 960 ] && [ "$h" -ge 540 ] && [ "$colours" -ge 16 ] && drawn=$png
done
[ -n "$drawn" ] || demo_fail "no screenshot of the drawn window in $shots"
cp "$drawn" "$TEST_ARTIFACTS/"

grep -aq '  render target' "$log" || demo_fail "no render target line in the log"
# The demo patch is shipped as a publisher ships one: with a SHA256SUMS that covers it.
(cd "$demo/installer" && sha256sum --check --strict --quiet SHA256SUMS) ||
    demo_fail "the demo archives have no SHA256SUMS that matches them"
# One archive ships as a delta against the demo game's own, one whole, and the program counts both.
grep -q $'^data.xp3\t.*\tdata.xp3.delta$' "$demo/installer/PATCHLIST" || demo_fail "the demo ships no delta"
grep -q $'^patch1.xp3\t[0-9]*\t[0-9a-f]*$' "$demo/installer/PATCHLIST" || demo_fail "the demo ships no whole archive"
grep -aq '  patch: 2 files, ' "$log" || demo_fail "the program did not count the delta and the archive"
tail -n 1 "$log" | grep -aq '  exit' || demo_fail "the log does not end with exit"
echo "demo run ok"
