#!/usr/bin/env bash
# The window the program opens on screens of other sizes and scales than the shared one: where
# there is room, the design's 1920 x 1080 times the scale (96, 144, 192 DPI); on a screen
# smaller than the minimum size, a window wholly on the screen, which sizing cannot push past
# its edges either. No window manager, so the work area is the whole screen.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix window_size
trap 'rc=$?; wineserver -k >/dev/null 2>&1; stop_own_screen; (exit $rc); harness_finish' EXIT

# Waits until the window's "hwin rect" line matches the pattern; the X server may show a window at
# another size for a moment before it settles.
rect_matches() { # extended regular expression
    local tries=0
    RECT=
    while [ "$tries" -lt 40 ]; do
        RECT=$(wine "$HWIN" rect | tr -d '\r')
        [[ "$RECT" =~ $1 ]] && return 0
        sleep 0.25
        tries=$((tries + 1))
    done
    return 1
}

# Screen, DPI, the window as hwin rect reports it, and the outer size asked for afterwards as
# sizing with the mouse would (- for none).
cases=(
    "4400x2600 96 ^client.1920.1080. -"
    "4400x2600 144 ^client.2880.1620. -"
    "4400x2600 192 ^client.3840.2160. -"
    "1024x600 96 .window.32.10.992.590$ 300x200"
    "800x480 96 .window.0.0.800.480$ 300x200"
)
screen=
for c in "${cases[@]}"; do
    read -r size dpi expected asked <<<"$c"
    what="$size at $dpi DPI"
    wineserver -k >/dev/null 2>&1
    wineserver -w
    if [ "$size" != "$screen" ]; then
        stop_own_screen
        start_own_screen "$size" || fail "no X screen of $size"
        screen=$size
    fi
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
        fail "LogPixels not set"
    rm -f "$(log_file)"
    start_app "$VELNARI_EXE" --silent --lang sc
    wait_window 60 >/dev/null || fail "no window on $what"
    rect_matches "$expected" || fail "window on $what: '$RECT', expected /$expected/"
    if [ "$asked" != - ]; then
        wine "$HWIN" resize "${asked%x*}" "${asked#*x}"
        rect_matches "$expected" || fail "window on $what sized to $asked: '$RECT', expected /$expected/"
    fi
    wine "$HWIN" close
    wait_exit "$APP_PID" 30 || fail "window on $what did not close"
    [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE on $what"
done
echo "window size ok"
