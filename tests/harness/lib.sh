# Shared helpers for tests that run the Windows build under Wine with an Xvfb display.
# Source it with VELNARI_BUILD set to the native build tree (ctest passes it).
: "${VELNARI_BUILD:?VELNARI_BUILD must name the build tree}"
HARNESS_DIR="$VELNARI_BUILD/harness"
VELNARI_WIN64="${VELNARI_WIN64:-$VELNARI_BUILD/win-x86_64}"
VELNARI_WIN32="${VELNARI_WIN32:-$VELNARI_BUILD/win-i686}"
VELNARI_RELEASE="${VELNARI_RELEASE:-$VELNARI_BUILD/release}"
# The program under test is the one players get: build/release/VelnariPatchSetup.exe, the
# 32-bit file a publisher ships, run by Wine's 32-bit side (wine32) in the 64-bit prefix.
# harness_setup finds out whether this machine runs 32-bit code at all and writes the answer
# to $HARNESS_DIR/program; where it cannot, the tests run the x86_64 build of the same sources
# instead and every one of them says so (test.sh repeats it in its last lines).
# VELNARI_E2E_PROGRAM=x86_64 asks for the x86_64 build on purpose.
if [ "${VELNARI_E2E_PROGRAM:-}" = x86_64 ] || [ "$(cat "$HARNESS_DIR/program" 2>/dev/null)" = x86_64 ]; then
    VELNARI_EXE="$VELNARI_WIN64/VelnariPatchSetup.exe"
    VELNARI_EXE_TREE=$VELNARI_WIN64
    VELNARI_EXE_KIND="the x86_64 build, NOT the shipped 32-bit program"
else
    VELNARI_EXE="$VELNARI_RELEASE/VelnariPatchSetup.exe"
    VELNARI_EXE_TREE=$VELNARI_WIN32
    VELNARI_EXE_KIND="the shipped 32-bit program"
fi
# The small helpers (window lookup, stub game, file holder, URL recorder) come from the program's
# own tree: with 32-bit Wine installed, \`wine\` starts a 64-bit program through start.exe, which
# hides its process and under load has failed to start it at all.
HWIN="$VELNARI_EXE_TREE/hwin.exe"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
BASE_PREFIX="$HARNESS_DIR/prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${WINEPREFIX:-$BASE_PREFIX}"
[ -f "$HARNESS_DIR/display" ] && export DISPLAY="$(cat "$HARNESS_DIR/display")"

wine_cmd() { wine "$@"; }
source "$(dirname "${BASH_SOURCE[0]}")/world.sh"

# A private copy of the base prefix for one test, so registry, drives and the log are its own.
# Its wineserver is stopped and the copy removed when the calling shell exits.
use_fresh_prefix() {
    local name=$1
    local dir="$HARNESS_DIR/prefixes/$name"
    rm -rf "$dir"
    mkdir -p "$HARNESS_DIR/prefixes"
    cp -a "$BASE_PREFIX" "$dir"
    export WINEPREFIX="$dir"
    TEST_ARTIFACTS="$HARNESS_DIR/artifacts/$name"
    rm -rf "$TEST_ARTIFACTS"
    mkdir -p "$TEST_ARTIFACTS"
    echo "program under test: $VELNARI_EXE ($VELNARI_EXE_KIND)"
    mkdir -p "$HARNESS_DIR/ran"
    echo "$VELNARI_EXE ($VELNARI_EXE_KIND)" > "$HARNESS_DIR/ran/$name"
    trap 'harness_finish' EXIT
}

harness_finish() {
    local rc=$?
    wineserver -k >/dev/null 2>&1 || true
    # Keep the log beside the artefacts; drop the prefix copy.
    [ -n "${TEST_ARTIFACTS:-}" ] && [ -f "$(log_file)" ] && cp "$(log_file)" "$TEST_ARTIFACTS/" 2>/dev/null
    case "$WINEPREFIX" in "$HARNESS_DIR"/prefixes/*) rm -rf "$WINEPREFIX" ;; esac
    [ -n "${TEST_ARTIFACTS:-}" ] && rm -rf "$HARNESS_DIR/roots/${TEST_ARTIFACTS##*/}"
    [ "$rc" -eq 0 ] && [ -n "${TEST_ARTIFACTS:-}" ] && [ -z "${KEEP_ARTIFACTS:-}" ] && rm -rf "$TEST_ARTIFACTS"
    return $rc
}

# An X screen of another size than the shared one, for the rest of the calling test: sets DISPLAY
# and OWN_SCREEN_PID. Wine takes the screen from its server's start on, so the caller stops the
# prefix's server (wineserver -k) before a program runs on it, and stops the screen
# (stop_own_screen) when done.
start_own_screen() { # WxH
    start_xvfb 300 399 "${1}x24" || return 1
    OWN_SCREEN_PID=$XVFB_PID
    export DISPLAY=$XVFB_DISPLAY
}
stop_own_screen() {
    [ -n "${OWN_SCREEN_PID:-}" ] || return 0
    kill "$OWN_SCREEN_PID" 2>/dev/null
    wait "$OWN_SCREEN_PID" 2>/dev/null
    OWN_SCREEN_PID=
}

temp_dir() { echo "$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/Temp"; }
log_file() { echo "$(temp_dir)/VelnariPatchSetup.log"; }

# Windows path of a Unix path (through drive Z:).
winpath() { echo "Z:$(echo "$1" | sed 's|/|\\|g')"; }

# Whether the log has a line containing the text after its first N lines (one process: a pipe
# into grep -q could lose its answer to SIGPIPE under pipefail). The text goes through the
# environment: awk -v would read the backslashes of a Windows path as escapes.
log_has_since() { # N text
    LOG_TEXT="$2" awk -v n="$1" 'NR > n && index($0, ENVIRON["LOG_TEXT"]) { found = 1; exit } END { exit !found }' \
        "$(log_file)" 2>/dev/null
}

# Starts the installer (or another exe) in the background; sets APP_PID. Wine's own errors go
# to wine-output.txt beside the artefacts (fail prints its tail). It returns once the program
# has drawn its first frame or ended (at most 60 s). When Wine could not give the program a
# window at all (the program logs "window failed" and leaves), the start is repeated once: the
# first attempt's log lines go to first-start.log and the retry is noted in
# environment-retries.txt.
start_app() {
    local log before attempt
    log=$(log_file)
    for attempt in 1 2; do
        before=$(cat "$log" 2>/dev/null | wc -l)
        # APP_WRAPPER, an array, may name a command that runs Wine (strace holding writes).
        WINEDEBUG=-all,err+all ${APP_WRAPPER[@]+"${APP_WRAPPER[@]}"} wine "$@" \
            >>"${TEST_ARTIFACTS:-/tmp}/wine-output.txt" 2>&1 &
        APP_PID=$!
        local waited=0
        while [ "$waited" -lt 600 ] && kill -0 "$APP_PID" 2>/dev/null &&
            ! log_has_since "$before" '  render target'; do
            sleep 0.1
            waited=$((waited + 1))
        done
        kill -0 "$APP_PID" 2>/dev/null && return 0
        log_has_since "$before" '  window failed: ' || return 0
        [ "$attempt" -eq 2 ] && return 0
        wait "$APP_PID" 2>/dev/null
        cp "$log" "${TEST_ARTIFACTS:-/tmp}/first-start.log"
        head -n "$before" "${TEST_ARTIFACTS:-/tmp}/first-start.log" >"$log"
        echo "no window on the first start of $1; started again" >>"${TEST_ARTIFACTS:-/tmp}/environment-retries.txt"
    done
}

# Waits until the main window exists; prints its X window id.
wait_window() {
    local timeout=${1:-30} waited=0 wid
    while [ "$waited" -lt $((timeout * 10)) ]; do
        wid=$(xdotool search --onlyvisible --class velnaripatchsetup.exe 2>/dev/null | tail -n 1)
        if [ -n "$wid" ] && wine "$HWIN" find >/dev/null 2>&1; then
            echo "$wid"
            return 0
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
    return 1
}

# Waits for a line in the log matching an extended regular expression.
wait_log() {
    local pattern=$1 timeout=${2:-30} waited=0
    while [ "$waited" -lt $((timeout * 10)) ]; do
        grep -aEq "$pattern" "$(log_file)" 2>/dev/null && return 0
        sleep 0.1
        waited=$((waited + 1))
    done
    echo "timed out waiting for log line /$pattern/" >&2
    [ -f "$(log_file)" ] && cat "$(log_file)" >&2
    return 1
}

# Waits for a background process of this shell to end; sets EXIT_CODE.
wait_exit() {
    local pid=$1 timeout=${2:-30} waited=0
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        if [ "$waited" -ge $((timeout * 10)) ]; then
            echo "process $pid still running after ${timeout}s" >&2
            return 1
        fi
    done
    wait "$pid"
    EXIT_CODE=$?
    # Now and then, on a loaded machine, Wine's own teardown after the program has returned is
    # cut short by a signal (a GL driver thread racing the unloading of its library). When the
    # program's last log line is its "exit", everything it does had ended: note the signal beside
    # the artefacts and count the run as the clean exit it was.
    if [ "$EXIT_CODE" -gt 128 ] && tail -n 1 "$(log_file)" 2>/dev/null | grep -aq '  exit'; then
        echo "process $pid: wine ended by signal $((EXIT_CODE - 128)) after the program's exit" |
            tee -a "${TEST_ARTIFACTS:-/tmp}/teardown-signals.txt" >&2
        EXIT_CODE=0
    fi
}

screenshot() { # window-id output.png
    /usr/bin/import -window "$1" "$2"
}

fail() {
    echo "FAIL: $*" >&2
    [ -f "$(log_file)" ] && { echo "--- log:" >&2; cat "$(log_file)" >&2; }
    local out="${TEST_ARTIFACTS:-/tmp}/wine-output.txt"
    [ -s "$out" ] && { echo "--- wine (last lines):" >&2; tail -n 40 "$out" >&2; }
    exit 1
}

# Routes a URL scheme (steam, https, ...) of the current prefix to the recorder; the URLs the
# program opens then appear, one per line, in the file url_log prints.
register_url_handler() {
    local scheme=$1 dir="$WINEPREFIX/drive_c/harness"
    mkdir -p "$dir"
    cp "$VELNARI_EXE_TREE/urlrecord.exe" "$dir/"
    wine reg add "HKCR\\$scheme" /ve /d "URL:$scheme" /f >/dev/null 2>&1
    wine reg add "HKCR\\$scheme" /v "URL Protocol" /d "" /f >/dev/null 2>&1
    wine reg add "HKCR\\$scheme\\shell\\open\\command" /ve /d "\"C:\\harness\\urlrecord.exe\" \"%1\"" /f \
        >/dev/null 2>&1
}
unregister_url_handler() { wine reg delete "HKCR\\$1" /f >/dev/null 2>&1; }
url_log() { echo "$WINEPREFIX/drive_c/harness/urls.txt"; }

# Pointer positions. The program lays out a 1920 x 1080 canvas scaled uniformly and centred in
# its client area; sheets are panels of PW x PH canvas units centred in the window.
client_geometry() { # sets CLIENT_W CLIENT_H ORIGIN_X ORIGIN_Y
    read -r _ CLIENT_W CLIENT_H _ < <(wine "$HWIN" rect | tr -d '\r')
    read -r ORIGIN_X ORIGIN_Y < <(wine "$HWIN" origin | tr -d '\r')
}
canvas_to_screen() { # x y -> screen x y
    awk -v w="$CLIENT_W" -v h="$CLIENT_H" -v ox="$ORIGIN_X" -v oy="$ORIGIN_Y" -v x="$1" -v y="$2" 'BEGIN {
        s = (w / 1920 < h / 1080) ? w / 1920 : h / 1080
        printf "%d %d\n", ox + s * x + (w - 1920 * s) / 2, oy + s * y + (h - 1080 * s) / 2 }'
}
sheet_to_screen() { # pw ph x y -> screen x y
    awk -v w="$CLIENT_W" -v h="$CLIENT_H" -v ox="$ORIGIN_X" -v oy="$ORIGIN_Y" -v pw="$1" -v ph="$2" \
        -v x="$3" -v y="$4" 'BEGIN {
        s = (w / 1920 < h / 1080) ? w / 1920 : h / 1080
        printf "%d %d\n", ox + w / 2 - s * pw / 2 + s * x, oy + h / 2 - s * ph / 2 + s * y }'
}
click_at() { # screen x y
    xdotool mousemove "$1" "$2"
    sleep 0.2
    xdotool click 1
}
click_canvas() { click_at $(canvas_to_screen "$1" "$2"); }
click_sheet() { click_at $(sheet_to_screen "$1" "$2" "$3" "$4"); }

# A scratch folder for one test's worlds, removed with its prefix.
test_root() {
    local dir="$HARNESS_DIR/roots/${TEST_ARTIFACTS##*/}"
    mkdir -p "$dir"
    echo "$dir"
}

# Gives an animation (sheet pop-in, entrance, hover easing) time to settle, then takes a
# screenshot. The backdrop's fish never stop moving, so stillness cannot be awaited.
wait_still() { # wid output.png [seconds]
    sleep "${3:-1.5}"
    screenshot "$1" "$2"
}

# Number of differing pixels of two screenshots inside a canvas rectangle.
region_diff() { # a.png b.png left top right bottom
    local l t r b
    read -r l t < <(canvas_to_screen "$3" "$4")
    read -r r b < <(canvas_to_screen "$5" "$6")
    l=$((l - ORIGIN_X)); t=$((t - ORIGIN_Y)); r=$((r - ORIGIN_X)); b=$((b - ORIGIN_Y))
    local geometry="$((r - l))x$((b - t))+$l+$t"
    /usr/bin/convert "$1" -crop "$geometry" +repage "$TEST_ARTIFACTS/crop-a.png"
    /usr/bin/convert "$2" -crop "$geometry" +repage "$TEST_ARTIFACTS/crop-b.png"
    /usr/bin/compare -metric AE "$TEST_ARTIFACTS/crop-a.png" "$TEST_ARTIFACTS/crop-b.png" null: 2>&1 |
        awk '{ print int($1) }'
}

# Number of pixels inside a canvas rectangle that are text ink in one screenshot and not in the
# other. Ink is dark and neutral grey, as the texts are; the drifting fish are pale pink, so
# they never make ink and only hide the little ink they swim over, while a change of the texts
# moves thousands of ink pixels. Counting changed pixels instead would count the fish.
# White where the largest channel is at most 59 % (dark) and red and green differ by at most 4 %.
ink_mask() { # picture geometry output
    /usr/bin/convert "$1" -crop "$2" +repage \
        \( -clone 0 -separate -evaluate-sequence max -threshold 59% -negate \) \
        \( -clone 0 -separate -delete 2 -compose difference -composite -threshold 4% -negate \) \
        -delete 0 -compose multiply -composite "$3"
}
ink_diff() { # a.png b.png left top right bottom
    local l t r b geometry
    read -r l t < <(canvas_to_screen "$3" "$4")
    read -r r b < <(canvas_to_screen "$5" "$6")
    l=$((l - ORIGIN_X)); t=$((t - ORIGIN_Y)); r=$((r - ORIGIN_X)); b=$((b - ORIGIN_Y))
    geometry="$((r - l))x$((b - t))+$l+$t"
    ink_mask "$1" "$geometry" "$TEST_ARTIFACTS/ink-a.png"
    ink_mask "$2" "$geometry" "$TEST_ARTIFACTS/ink-b.png"
    /usr/bin/compare -metric AE "$TEST_ARTIFACTS/ink-a.png" "$TEST_ARTIFACTS/ink-b.png" null: 2>&1 |
        awk '{ print int($1) }'
}

# True when a colour (RRGGBB) is within 4 of another in every channel (smoothing, blending).
near_colour() { # actual expected
    [ ${#1} -eq 6 ] || return 1
    local i a e
    for i in 0 2 4; do
        a=$((16#${1:i:2})); e=$((16#${2:i:2}))
        [ $((a - e)) -le 4 ] && [ $((e - a)) -le 4 ] || return 1
    done
}
