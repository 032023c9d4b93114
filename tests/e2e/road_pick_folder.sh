#!/usr/bin/env bash
# The folder dialog given an empty folder and then the game folder itself: the empty folder is
# refused and "install anyway" forces it; the game folder is taken without a question. Each
# install goes to the folder chosen.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
source "$(dirname "$0")/../harness/picking.sh"
use_fresh_prefix road_pick_folder
start_pick_road

# An empty folder: refused, then forced.
pick "$(winpath_c "$empty")"
wait_log '  picked: C:\\roads\\Empty -> \(not a game folder\)' 10 || fail "empty pick not logged"
wait_log '  error sheet: errPicked C:\\roads\\Empty' 5 || fail "no errPicked sheet"
click_error_right
wait_log '  forced target: C:\\roads\\Empty' 10 || fail "empty folder not forced"
wait_main_screen || fail "main screen not back after forceAnyway"
install_into "$empty"

# The game folder itself: accepted without a question.
sheets=$(log_count '  error sheet: ')
pick "$(winpath_c "$game")"
wait_log '  picked: C:\\roads\\Games\\Velnari -> C:\\roads\\Games\\Velnari\s*$' 10 || fail "game pick not logged"
wait_main_screen || fail "main screen not back after the game folder pick"
[ "$(log_count '  error sheet: ')" -eq "$sheets" ] || fail "the game folder was questioned"
install_into "$game"

end_pick_road
echo "pick folder ok"
