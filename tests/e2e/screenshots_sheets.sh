#!/usr/bin/env bash
# Screenshot mode draws the language, done and error sheets (also the one for a start from
# inside a zip, and the damaged-archive sheet) into PNG files of the requested size in both
# languages without opening a window, and the same arguments give the same bytes.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/shots.sh"
use_fresh_prefix screenshots_sheets
shots_setup

check_shot lang-sc lang sc ""
check_shot done-tc-small done tc 1280x720
# The done sheet of an elevated instance that could not start the game as the user.
check_shot donesteam-sc donesteam sc ""
check_shot donesteam-tc donesteam tc ""
check_shot error-sc error sc ""
# Started from inside a zip: the folder searched, in both languages.
check_shot zip-sc zip sc ""
check_shot zip-tc zip tc ""
# A damaged archive stopped by the SHA256SUMS check, named in the message.
check_shot corrupt-sc error:errCorrupt:data.xp3 sc ""
check_shot corrupt-tc error:errCorrupt:data.xp3 tc ""
[ "$SHOTS_FAILURES" -eq 0 ] || fail "$SHOTS_FAILURES screenshot checks failed"

# The language sheet stands on the backdrop alone, so nothing of the machine (free space)
# shows in it: a second run must give the same bytes.
shot lang-sc-again lang sc "" || fail "second run failed"
cmp -s "$SHOTS_OUT/lang-sc.png" "$SHOTS_OUT/lang-sc-again.png" || fail "second run differs"
[ "$(grep -ac '  shot .* -> 0x00000000'$'\r''$' "$(log_file)")" -eq 10 ] || fail "shot lines missing"
grep -aqE '  (render target|exit)' "$(log_file)" && fail "screenshot mode opened a window or ran its main loop"
echo "screenshots of sheets ok"
