# Starts a private Xvfb on the first free display of a range; sourced by the demo and the test
# harness. Sets XVFB_PID and XVFB_DISPLAY (":N"), or returns 1 when no display of the range could
# be started. A server counts once it answers on its socket; one that has not within five seconds
# is stopped and the next display is tried.
start_xvfb() { # first-display last-display WxHxDepth
    local n
    XVFB_PID="" XVFB_DISPLAY=""
    for n in $(seq "$1" "$2"); do
        { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
        Xvfb ":$n" -screen 0 "$3" -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            sleep 0.1
        done
        if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
            XVFB_DISPLAY=":$n"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    return 1
}
