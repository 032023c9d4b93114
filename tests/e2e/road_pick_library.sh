#!/usr/bin/env bash
# The folder dialog, cancelled and then given a library folder: cancel changes nothing; the
# library offers the game folder found inside, "use it" takes that folder and the install goes
# there.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
source "$(dirname "$0")/../harness/picking.sh"
use_fresh_prefix road_pick_library
start_pick_road

# Cancel: no pick is logged and no sheet opens.
pick ""
wait_main_screen || fail "main screen not back after cancel"
[ "$(log_count '  picked: ')" -eq 0 ] || fail "a cancelled dialog picked a folder"
[ "$(log_count '  error sheet: ')" -eq 0 ] || fail "a cancelled dialog opened a sheet"

# A library folder: the game folder inside is offered, and taken.
pick "$(winpath_c "$library")"
wait_log "  picked: C:\\\\roads\\\\Library -> C:\\\\roads\\\\Library\\\\steamapps\\\\common\\\\纸灯笼与白猫\\s*$" 10 ||
    fail "library pick not logged"
wait_log '  error sheet: errPickedFound C:\\roads\\Library' 5 || fail "no errPickedFound sheet"
click_error_left
wait_main_screen || fail "main screen not back after useFound"
install_into "$found"

end_pick_road
echo "pick library ok"
