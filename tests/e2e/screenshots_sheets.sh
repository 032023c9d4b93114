#!/usr/bin/env bash
# Screenshot mode draws the language, done and error sheets (among them the damaged-archive
# sheet in both languages) into PNG files of the requested size in both languages without
# opening a window, and the same arguments give the same bytes.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/shots.sh"
use_fresh_prefix screenshots_sheets
shots_setup

check_shot lang-sc lang sc ""
check_shot done-tc-small done tc 1280x720
check_shot error-sc error sc ""
# A damaged archive stopped by the SHA256SUMS check, named in the message.
check_shot corrupt-sc error:errCorrupt:data.xp3 sc ""
check_shot corrupt-tc error:errCorrupt:data.xp3 tc ""
[ "$SHOTS_FAILURES" -eq 0 ] || fail "$SHOTS_FAILURES screenshot checks failed"

# The language sheet stands on the backdrop alone, so nothing of the machine (free space)
# shows in it: a second run must give the same bytes.
shot lang-sc-again lang sc "" || fail "second run failed"
cmp -s "$SHOTS_OUT/lang-sc.png" "$SHOTS_OUT/lang-sc-again.png" || fail "second run differs"
[ "$(grep -ac '  shot .* -> 0x00000000'$'\r''$' "$(log_file)")" -eq 6 ] || fail "shot lines missing"
grep -aqE '  (render target|exit)' "$(log_file)" && fail "screenshot mode opened a window or ran its main loop"
echo "screenshots of sheets ok"
