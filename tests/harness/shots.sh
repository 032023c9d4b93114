# Helpers for tests of screenshot mode: the installer copied beside two patch archives and a
# game folder to show, and one call per picture. Source after lib.sh and use_fresh_prefix.
shots_setup() {
    SHOTS_SETUP="$WINEPREFIX/drive_c/setup"
    local game="$WINEPREFIX/drive_c/Games/Velnari"
    mkdir -p "$SHOTS_SETUP" "$game"
    cp "$VELNARI_EXE" "$SHOTS_SETUP/"
    truncate -s 734003200 "$SHOTS_SETUP/data.xp3"
    truncate -s 1048576 "$SHOTS_SETUP/patch01.xp3"
    : > "$game/Velnari.exe"
    : > "$game/data.xp3"
    SHOTS_EXE='C:\setup\VelnariPatchSetup.exe'
    SHOTS_GAME='C:\Games\Velnari'
    SHOTS_OUT="$TEST_ARTIFACTS/shots"
    mkdir -p "$SHOTS_OUT"
    SHOTS_FILM=0
    [ -n "${VELNARI_ASSETS:-}" ] && [ "$(stat -c %s "$VELNARI_ASSETS/intro.hgin" 2>/dev/null || echo 0)" -gt 12 ] &&
        SHOTS_FILM=1
    SHOTS_FAILURES=0
}

# shot name state lang size(empty: default): renders $SHOTS_OUT/name.png; returns the exit code.
# SHOTS_DIR, when set, is the folder passed instead of the game folder.
shot() {
    local name=$1 state=$2 lang=$3 size=$4
    local args=(--shot "$(winpath "$SHOTS_OUT/$name.png")" --state "$state" --lang "$lang" --dir "${SHOTS_DIR:-$SHOTS_GAME}")
    [ -n "$size" ] && args+=(--size "$size")
    local before
    before=$({ cat "$(log_file)" 2>/dev/null || true; } | wc -l)
    wine "$SHOTS_EXE" "${args[@]}" >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1
    local code=$?
    # Under load Wine sometimes fails to start the process at all (the program never logs its
    # start), or its own teardown after the program has ended is cut short by a signal (the
    # server's kill timer, or a double free while the GL driver unloads): the program itself
    # never exits by a signal, and a run it never started says nothing of it, so such a run is
    # repeated once.
    local why=""
    if [ "$code" -gt 128 ]; then
        why="wine ended by signal $((code - 128))"
    elif [ "$code" -ne 0 ] && ! log_has_since "$before" '  start '; then
        why="wine exit $code before the program started"
    fi
    if [ -n "$why" ]; then
        echo "$name: $why, run again" >>"$TEST_ARTIFACTS/retries.txt"
        wine "$SHOTS_EXE" "${args[@]}" >>"$TEST_ARTIFACTS/wine-output.txt" 2>&1
        code=$?
    fi
    return "$code"
}

# check_shot name state lang size: renders and checks exit code, pixel size and that the
# picture is not one flat colour; counts failures in SHOTS_FAILURES.
check_shot() {
    local name=$1 state=$2 lang=$3 size=$4 want=${4:-1920x1080} code w h colours
    shot "$name" "$state" "$lang" "$size"
    code=$?
    if [ "$code" -ne 0 ] || [ ! -s "$SHOTS_OUT/$name.png" ]; then
        echo "FAIL $name: exit $code" >&2
        SHOTS_FAILURES=$((SHOTS_FAILURES + 1))
        return
    fi
    read -r w h colours < <(/usr/bin/identify -format '%w %h %k\n' "$SHOTS_OUT/$name.png")
    if [ "${w}x${h}" != "$want" ]; then
        echo "FAIL $name: ${w}x${h}, wanted $want" >&2
        SHOTS_FAILURES=$((SHOTS_FAILURES + 1))
    fi
    # Without a film the intro is only its veil.
    if [ "$colours" -lt 16 ] && { [ "$state" != intro ] || [ "$SHOTS_FILM" -eq 1 ]; }; then
        echo "FAIL $name: only $colours colours" >&2
        SHOTS_FAILURES=$((SHOTS_FAILURES + 1))
    fi
}

# Reference pictures are stored as the 2x2 mean of a shot: a 1-pixel line moved by 2 pixels, a
# changed colour or a text in another size still shows, and the whole set stays a few MiB.
# reference_form shot.png out.png
reference_form() {
    /usr/bin/convert "$1" -scale 50% -strip -define png:exclude-chunks=date,time -define png:compression-level=9 "$2"
}

# same_as_reference name reference.png: compares the shot $SHOTS_OUT/name.png in reference form
# with the reference. A pixel counts as changed when its colour moved by more than 2 % (a step
# of about 5 in 255): that is above any rounding and below any colour a painter would choose.
# On a difference prints the count, keeps $SHOTS_OUT/name-diff.png (changed pixels in red over
# the faded reference) and returns 1.
same_as_reference() {
    local name=$1 reference=$2 small="$SHOTS_OUT/$name-reduced.png" diff="$SHOTS_OUT/$name-diff.png" out code
    reference_form "$SHOTS_OUT/$name.png" "$small"
    out=$(/usr/bin/compare -metric AE -fuzz 2% "$small" "$reference" "$diff" 2>&1)
    code=$?
    if [ "$code" -eq 0 ] && [ "$(printf '%.0f' "$out" 2>/dev/null)" = 0 ]; then
        rm -f "$diff" "$small"
        return 0
    fi
    if [ "$code" -le 1 ] && printf '%.0f' "$out" >/dev/null 2>&1; then
        echo "FAIL $name: $(printf '%.0f' "$out") pixels differ from the reference (see $diff)" >&2
    else
        echo "FAIL $name: not comparable with the reference: $out" >&2
    fi
    return 1
}
