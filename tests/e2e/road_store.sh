#!/usr/bin/env bash
# With no game found, the location card's store link opens the Steam store page through the
# steam: handler; without a handler the web page is tried instead.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix road_store
root=$(test_root)
register_url_handler steam
register_url_handler https
wineserver -w
make_installer_folder "$root/installer" 1

run_store_link() {
    start_app "$INSTALLER_EXE" --silent --lang sc
    wid=$(wait_window 60) || fail "no window"
    wait_log '  locate:  via not-found steam=0' 30 || fail "detection did not end in not-found"
    client_geometry
    sleep 7   # intro, entrance
    wait_still "$wid" "$TEST_ARTIFACTS/not-found.png" || fail "main screen did not settle"
    click_canvas 130 973
    for _ in $(seq 50); do [ -s "$(url_log)" ] && break; sleep 0.1; done
    wine "$HWIN" close
    wait_exit "$APP_PID" 20 || fail "window did not close"
}

run_store_link
[ "$(cat "$(url_log)")" = 'steam://store/2468013' ] || fail "with steam: got '$(cat "$(url_log)")'"

rm -f "$(url_log)"
unregister_url_handler steam
wineserver -w
run_store_link
grep -qE '^https://[^/]+/app/2468013$' "$(url_log)" || fail "without steam: got '$(cat "$(url_log)")'"
echo "store road ok"
