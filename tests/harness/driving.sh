# Driving the installer's window and the system dialogs it opens, for the end-to-end roads.
# Source after lib.sh.

TITLE_SC='【海登游戏】《纸灯笼与白猫》补丁安装程序（简体中文）'
TITLE_TC='【海登遊戲】『紙燈籠與白貓』修補檔安裝程式（繁體中文）'

# The roads drive a quarter-size window: the same layout on a quarter of the pixels, which keeps
# software drawing quick on a busy machine.
ROAD_SIZE=960x540
start_road_app() { start_app "$1" --size "$ROAD_SIZE" "${@:2}"; }

# The installer's main window (the program has more X windows of its class: the input method
# and Direct2D's device windows); prints its X id once it is shown with the given title.
main_window() { # title [timeout]
    local waited=0 id
    while [ "$waited" -lt $((${2:-60} * 10)) ]; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$id" ] && wine "$HWIN" find >/dev/null 2>&1 && { echo "$id"; return 0; }
        sleep 0.1
        waited=$((waited + 1))
    done
    return 1
}

# Design-canvas points of the main screen's controls (see the layout of the cards).
FOLDER_BUTTON="1040 868"   # location card: browse / change
INSTALL_BUTTON="1502 985"  # install panel: install / reinstall (its top lies between 922 and about 960)
# Sheet panels (width height) and the centres of their buttons in panel units.
ERROR_SHEET="720 400"
DONE_SHEET="720 420"
SHEET_LEFT_BUTTON=193      # x of the left button of a two-button row
SHEET_RIGHT_BUTTON=527     # x of the right button
sheet_button_y() { echo $(($2 - 69)); } # pw ph -> y of the button row's centre

# Sheet buttons; each waits for the sheet to be drawn first. A click lands on the regions of
# the last frame drawn, so after a sheet closes the main screen must be seen again first.
click_error_left() {
    wait_sheet $ERROR_SHEET || fail "error sheet not shown"
    click_sheet $ERROR_SHEET $SHEET_LEFT_BUTTON "$(sheet_button_y $ERROR_SHEET)"
}
click_error_right() {
    wait_sheet $ERROR_SHEET || fail "error sheet not shown"
    click_sheet $ERROR_SHEET $SHEET_RIGHT_BUTTON "$(sheet_button_y $ERROR_SHEET)"
}
close_done_sheet() {
    wait_sheet $DONE_SHEET || fail "done sheet not shown"
    click_sheet $DONE_SHEET 668 42
    wait_main_screen || fail "main screen not back after the done sheet"
}
# The pointer helpers use the geometry skip_intro measured: the window never moves on these roads.
click_folder_button() { click_canvas $FOLDER_BUTTON; }
click_install() { click_canvas $INSTALL_BUTTON; }

# Colour (RRGGBB) of the screen at a canvas point; needs client_geometry.
canvas_pixel() { # x y
    local x y
    read -r x y < <(canvas_to_screen "$1" "$2")
    /usr/bin/import -window root -crop "1x1+$x+$y" +repage -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#'
}

# The sound button (header) and its icon: the muted speaker's cross covers the canvas point
# (1784, 60), which the sound waves leave white (checked on the quarter-size and the full window).
SOUND_BUTTON="1776 60"
sound_icon() { # prints muted or audible
    local c
    c=$(canvas_pixel 1784 60)
    [ ${#c} -eq 6 ] && [ $((16#${c:0:2})) -lt 128 ] && echo muted || echo audible
}
# Clicks the sound button, moves the pointer off it and waits until the icon shows the given
# state twice in a row (a passing fish may darken the point for a moment). On a busy machine a
# full-size window took up to ten seconds to show the new icon, every click registered: the icon
# is awaited rather than looked at once.
toggle_sound() { # muted|audible
    click_canvas $SOUND_BUTTON
    xdotool mousemove "$ORIGIN_X" "$ORIGIN_Y"
    local deadline=$((SECONDS + 30)) seen=0
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ "$(sound_icon)" = "$1" ]; then
            seen=$((seen + 1))
            [ "$seen" -ge 2 ] && return 0
        else
            seen=0
        fi
        sleep 0.2
    done
    return 1
}

# Waits until the main screen has slid in: the location card's folder button shows its face.
wait_main_screen() { # [timeout]
    local deadline=$((SECONDS + ${1:-90}))
    xdotool mousemove "$ORIGIN_X" "$ORIGIN_Y"
    while [ "$SECONDS" -lt "$deadline" ]; do
        near_colour "$(canvas_pixel 1040 882)" FCE8E8 && { sleep 0.3; return 0; }
        sleep 0.3
    done
    return 1
}

# Waits until a sheet of the given size has popped up: its header band is drawn in place.
wait_sheet() { # pw ph [timeout]
    local deadline=$((SECONDS + ${3:-30})) x y
    read -r x y < <(sheet_to_screen "$1" "$2" 160 10)
    while [ "$SECONDS" -lt "$deadline" ]; do
        near_colour "$(/usr/bin/import -window root -crop "1x1+$x+$y" +repage -depth 8 txt:- 2>/dev/null |
            grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr -d '#')" F7F7FA && { sleep 0.3; return 0; }
        sleep 0.3
    done
    return 1
}

# Ends the intro with Esc and waits until the main screen is there to be clicked (should the key
# come too early, the film ends by itself a few seconds later).
skip_intro() { # window-id
    wait_log '  render target' 60 || fail "nothing drawn"
    sleep 0.5
    xdotool key --window "$1" Escape 2>/dev/null
    client_geometry
    wait_main_screen || { screenshot "$1" "$TEST_ARTIFACTS/no-main-screen.png"; fail "main screen did not appear"; }
}

# Number of log lines matching an extended regular expression.
log_count() {
    local n
    n=$(grep -acE "$1" "$(log_file)" 2>/dev/null)
    echo "${n:-0}"
}

# Waits until the log holds more than N lines matching the pattern.
wait_log_count() { # pattern count-before [timeout]
    local pattern=$1 before=$2 timeout=${3:-30} waited=0
    while [ "$waited" -lt $((timeout * 10)) ]; do
        [ "$(log_count "$pattern")" -gt "$before" ] && return 0
        sleep 0.1
        waited=$((waited + 1))
    done
    echo "timed out waiting for a new log line /$pattern/" >&2
    return 1
}

# Visible X windows whose title is exactly the given text, other than the installer's window.
windows_titled() { # title [except-window-id]
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$id" = "${2:-}" ] || echo "$id"
    done
}

# Waits for a dialog with the given title; prints its X window id.
wait_dialog() { # title [except-window-id] [timeout]
    local deadline=$((SECONDS + ${3:-30})) id
    while [ "$SECONDS" -lt "$deadline" ]; do
        id=$(windows_titled "$1" "${2:-}" | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.2
    done
    return 1
}

# Waits until no dialog with the given title is left.
wait_dialog_gone() { # title [except-window-id] [timeout]
    local deadline=$((SECONDS + ${3:-30}))
    while [ "$SECONDS" -lt "$deadline" ]; do
        [ -z "$(windows_titled "$1" "${2:-}")" ] && return 0
        sleep 0.2
    done
    return 1
}

# The shell's folder dialog opens with its file-name box focused: typing a folder and Return
# picks it, Escape cancels.
dialog_pick() { # dialog-id windows-path
    sleep 0.5
    xdotool windowfocus "$1" 2>/dev/null
    xdotool type --window "$1" --delay 20 "$2"
    xdotool key --window "$1" Return
}
dialog_cancel() { # dialog-id
    sleep 0.5
    xdotool windowfocus "$1" 2>/dev/null
    xdotool key --window "$1" Escape
}

# Keeps a file open without sharing from another process of the prefix; sets HOLD_PID.
hold_file() { # unix-path
    local out="$TEST_ARTIFACTS/hold-$$-$RANDOM.txt"
    wine "$VELNARI_EXE_TREE/holdopen.exe" "$(winpath "$1")" 1800 >"$out" 2>&1 &
    HOLD_PID=$!
    local waited=0
    while [ "$waited" -lt 300 ]; do
        grep -q held "$out" 2>/dev/null && return 0
        kill -0 "$HOLD_PID" 2>/dev/null || break
        sleep 0.1
        waited=$((waited + 1))
    done
    cat "$out" >&2
    return 1
}
release_file() {
    kill "$HOLD_PID" 2>/dev/null
    wait "$HOLD_PID" 2>/dev/null
    return 0
}
