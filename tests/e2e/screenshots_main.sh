#!/usr/bin/env bash
# Screenshot mode draws the main screen in its location and install states into PNG files of
# the requested size in both languages.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/shots.sh"
use_fresh_prefix screenshots_main
shots_setup

check_shot main-sc "" sc ""
check_shot notfound-tc-small notfound tc 1280x720
check_shot invalid-sc-small invalid sc 1280x720
check_shot installing-tc installing tc ""
check_shot complete-sc complete sc ""
[ "$SHOTS_FAILURES" -eq 0 ] || fail "$SHOTS_FAILURES screenshot checks failed"
echo "screenshots of the main screen ok"
