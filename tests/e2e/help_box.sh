#!/usr/bin/env bash
# "/?" and "--help" show the options in a message box, in the language the start chose, and
# nothing else: no window, no payload scan, no instance. Closing the box ends the program with 0.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix help_box

for row in "/?|--lang|sc|$TITLE_SC" "--help|--lang|tc|$TITLE_TC"; do
    IFS='|' read -r ask lang value title <<<"$row"
    lines=$(cat "$(log_file)" 2>/dev/null | wc -l)
    WINEDEBUG=-all wine "$VELNARI_EXE" "$ask" --silent "$lang" "$value" >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1 &
    APP_PID=$!
    box=$(wait_dialog "$title" "" 60) || fail "$ask: no message box titled '$title'"
    sleep 0.5
    /usr/bin/import -window "$box" "$TEST_ARTIFACTS/help-$value.png" 2>/dev/null
    kill -0 "$APP_PID" 2>/dev/null || fail "$ask: the program did not wait for the box"
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key --window "$box" Return
    wait_exit "$APP_PID" 20 || fail "$ask: the program did not end when the box closed"
    [ "$EXIT_CODE" -eq 0 ] || fail "$ask: exit code $EXIT_CODE"
    log_has_since "$lines" "  start " || fail "$ask: no start line"
    for line in '  patch: ' '  render target' '  error sheet: '; do
        log_has_since "$lines" "$line" && fail "$ask: '$line' after asking for help"
    done
    tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "$ask: exit is not the last line"
done
echo "help box ok"
