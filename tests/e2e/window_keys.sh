#!/usr/bin/env bash
# Keys of the real window under X: after the intro Alt+Enter toggles full screen and back to the
# exact windowed rectangle, Esc only leaves full screen, F11 twice restores size and position;
# the window cannot be sized below its minimum.
# (Keys during the intro are checked on the window procedure in the Win32 tests: under load the
# four-second intro may be over before a key sent here is read.)
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix window_keys

window_rect() { wine "$HWIN" rect | tr -d '\r' | sed 's/.*window //'; }
# Waits until the window rectangle is the expected one (the window reacts between frames).
expect_rect() { # expected what
    for _ in $(seq 100); do [ "$(window_rect)" = "$1" ] && return 0; sleep 0.1; done
    fail "$2: window at $(window_rect), expected $1"
}

start_app "$VELNARI_EXE" --silent --lang sc --size 1200x700
wid=$(wait_window 60) || fail "no window"
wait_log '  render target: (hardware|software fallback)' 30 || fail "no render target"
grep -aq '  fonts: Noto Sans CJK SC / Noto Sans CJK TC' "$(log_file)" || fail "fonts line"
case "$(wine "$HWIN" rect | tr -d '\r')" in "client 1200 700 "*) ;; *) fail "client size" ;; esac
windowed=$(window_rect)
screen=$(xdpyinfo | awk '/dimensions:/ {print $2}')
full="0 0 ${screen%x*} ${screen#*x}"
# No archives lie beside the program: the end of the intro raises that error sheet.
wait_log '  error sheet: noPayload' 60 || fail "the intro did not end"

# Alt+Enter: the whole X screen, no frame; again: back to the window.
xdotool key --window "$wid" alt+Return
expect_rect "$full" "Alt+Enter"
# The first frame at the new size redraws the whole layer, which takes a while under load.
sleep 3
screenshot "$wid" "$TEST_ARTIFACTS/fullscreen.png"
[ "$(/usr/bin/identify -format '%wx%h' "$TEST_ARTIFACTS/fullscreen.png")" = "$screen" ] ||
    fail "full-screen picture is not the screen's size"
xdotool key --window "$wid" alt+Return
expect_rect "$windowed" "Alt+Enter twice"
case "$(wine "$HWIN" rect | tr -d '\r')" in "client 1200 700 "*) ;; *) fail "client size after Alt+Enter twice" ;; esac

# Esc in a window does nothing; in full screen it returns to the exact windowed rectangle.
xdotool key --window "$wid" Escape
sleep 1
[ "$(window_rect)" = "$windowed" ] || fail "Esc in a window changed it: $(window_rect)"
xdotool key --window "$wid" F11
expect_rect "$full" "F11"
xdotool key --window "$wid" Escape
expect_rect "$windowed" "Esc in full screen"

# F11 twice: full screen and back to the same place and size.
xdotool key --window "$wid" F11
expect_rect "$full" "F11 again"
xdotool key --window "$wid" F11
expect_rect "$windowed" "F11 twice"
case "$(wine "$HWIN" rect | tr -d '\r')" in "client 1200 700 "*) ;; *) fail "client size after F11 twice" ;; esac
screenshot "$wid" "$TEST_ARTIFACTS/window.png"

# The window cannot be made smaller than 960 x 580, frame included.
wine "$HWIN" resize 500 300
read -r left top _ < <(window_rect)
expect_rect "$left $top $((left + 960)) $((top + 580))" "sized below the minimum"

wine "$HWIN" close
wait_exit "$APP_PID" 20 || fail "window did not close"
[ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
echo "window keys ok"
