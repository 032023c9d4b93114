#!/usr/bin/env bash
# The program's sound reaches a wave-out device under Wine. A copy of the program gets a
# music track and an intro sound made here; ALSA writes what Wine plays into a WAV file
# (its null sink runs faster than real time, so seconds of sound arrive quickly).
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
source "$(dirname "$0")/../harness/driving.sh"
use_fresh_prefix audio

work="$TEST_ARTIFACTS/work"
mkdir -p "$work"
# Music: 12 s, 440 Hz left and 660 Hz right. Intro sound: 4 s at 880 Hz.
sox -R -n -r 44100 -c 2 -b 16 "$work/music.wav" synth 12 sine 440 sine 660 vol 0.8 || fail "sox"
sox -R -n -r 44100 -c 2 -b 16 "$work/intro.wav" synth 4 sine 880 vol 0.8 || fail "sox"
lame --quiet -b 192 "$work/music.wav" "$work/music.mp3" || fail "lame"
lame --quiet -b 128 "$work/intro.wav" "$work/intro.mp3" || fail "lame"
exe="$work/VelnariPatchSetup.exe"
cp "$VELNARI_EXE" "$exe"
# A patch beside the program, so no sheet about a missing one hides the header.
truncate -s 4096 "$work/patch01.xp3"
wine "$VELNARI_EXE_TREE/setres.exe" "$(winpath "$exe")" 112 "$(winpath "$work/music.mp3")" || fail "music resource"
wine "$VELNARI_EXE_TREE/setres.exe" "$(winpath "$exe")" 111 "$(winpath "$work/intro.mp3")" || fail "intro resource"

# One run of the program with HOME's ALSA set-up: "capture" (into $work/NAME.wav) or "none"
# (a default device that cannot be opened). Closes the window once the capture holds at
# least the given seconds of sound (0: one second after the window appeared).
run() { # name alsa seconds args...
    local name=$1 alsa=$2 seconds=$3
    shift 3
    local home="$work/home-$name" cap="$work/$name.wav"
    mkdir -p "$home"
    rm -f "$cap" "$(log_file)"
    if [ "$alsa" = capture ]; then
        printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav"; perm 0644 }\n' "$cap" >"$home/.asoundrc"
    else
        printf 'pcm.!default { type hw; card 31 }\nctl.!default { type hw; card 31 }\n' >"$home/.asoundrc"
    fi
    echo "$name: start at ${SECONDS}s"
    HOME="$home" start_app "$exe" "$@"
    # Deadlines in seconds rather than polling rounds: this machine may be heavily loaded.
    local deadline=$((SECONDS + 90))
    until wine "$HWIN" find >/dev/null 2>&1; do
        kill -0 "$APP_PID" 2>/dev/null || fail "$name: the program ended before its window appeared"
        [ "$SECONDS" -ge "$deadline" ] && fail "$name: no window"
        sleep 0.5
    done
    echo "$name: window at ${SECONDS}s"
    [ -n "${ICON:-}" ] && check_icon "$name" "$ICON"
    if [ "$seconds" -gt 0 ]; then
        local want=$((44 + seconds * 176400))
        deadline=$((SECONDS + 60))
        until [ "$(stat -c %s "$cap" 2>/dev/null || echo 0)" -ge "$want" ]; do
            [ "$SECONDS" -ge "$deadline" ] && fail "$name: captured $(stat -c %s "$cap" 2>/dev/null || echo no) bytes"
            sleep 0.2
        done
    else
        sleep 1
    fi
    wine "$HWIN" close
    wait_exit "$APP_PID" 20 || fail "$name: window did not close"
    [ "$EXIT_CODE" -eq 0 ] || fail "$name: exit code $EXIT_CODE"
    tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "$name: last line is not exit"
    cp "$(log_file)" "$work/$name.log"
    echo "$name: done at ${SECONDS}s"
}

# Peak and RMS of one channel over a stretch of a capture, and its rough pitch.
measure() { # file channel start length -> "peak rms frequency"
    sox "$1" -n remix "$2" trim "$3" "$4" stat 2>&1 |
        awk '/^Maximum amplitude/ {p=$3} /^RMS +amplitude/ {r=$3} /^Rough +frequency/ {f=$3} END {print p, r, f}'
}
# The header's speaker once the main screen is there: crossed out ("muted") or with its waves
# ("audible"); for "muted" it must stay so after a click on it.
check_icon() { # name muted|audible
    client_geometry
    wait_main_screen || { screenshot root "$TEST_ARTIFACTS/$1-no-main-screen.png"; fail "$1: main screen did not appear"; }
    # The header may still be fading in when the card's button shows: the icon is awaited, seen
    # twice in a row, as after a click.
    local deadline=$((SECONDS + 20)) seen=0
    while [ "$seen" -lt 2 ] && [ "$SECONDS" -lt "$deadline" ]; do
        if [ "$(sound_icon)" = "$2" ]; then seen=$((seen + 1)); else seen=0; fi
        sleep 0.2
    done
    [ "$seen" -ge 2 ] || fail "$1: the speaker is not $2"
    [ "$2" = muted ] || return 0
    click_canvas $SOUND_BUTTON
    xdotool mousemove "$ORIGIN_X" "$ORIGIN_Y"
    sleep 2
    [ "$(sound_icon)" = muted ] || fail "$1: a click gave the speaker its waves without a device"
}
above() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b)}'; }

# Music right away (no intro with --elevated): after its 2.5 s fade-in it plays at 0.55 of
# the track's level on both sides, each with its own tone.
ICON=audible run music capture 6 --elevated --lang sc
grep -aq '  audio ok: bgm 12 s, intro 0 ms' "$work/music.log" || fail "music: no audio ok line"
read -r peak rms freq < <(measure "$work/music.wav" 1 3 3)
above "$rms" 0.2 || fail "music: left channel too quiet (peak $peak rms $rms)"
above "$freq" 400 && above 480 "$freq" || fail "music: left pitch $freq, not 440 Hz"
read -r peak rms freq < <(measure "$work/music.wav" 2 3 3)
above "$rms" 0.2 || fail "music: right channel too quiet (peak $peak rms $rms)"
above "$freq" 620 && above 700 "$freq" || fail "music: right pitch $freq, not 660 Hz"
above 0.5 "$peak" || fail "music: louder than its level ($peak)"

# A normal start muted: the intro sound plays (mute is for the music only) and stops after
# its 4 s; the music that follows it is silent.
run muted capture 7 --mute --lang sc
grep -aq '  audio ok: bgm 12 s, intro 40[0-9][0-9] ms' "$work/muted.log" || fail "muted: no audio ok line"
read -r peak rms freq < <(measure "$work/muted.wav" 1 0 1)
above "$peak" 0.2 || fail "muted: no intro sound (peak $peak)"
above "$freq" 840 && above 920 "$freq" || fail "muted: intro pitch $freq, not 880 Hz"
for channel in 1 2; do
    read -r peak rms freq < <(measure "$work/muted.wav" $channel 5 2)
    [ "$peak" = "0.000000" ] || fail "muted: channel $channel not silent after the intro sound (peak $peak)"
done

# No device: logged once, the speaker shows that nothing will be heard, and the program still
# runs and closes normally.
ICON=muted run none none 0 --elevated --lang sc
grep -aq '  audio: no device' "$work/none.log" || fail "none: no 'audio: no device' line"
grep -aq '  audio ok' "$work/none.log" && fail "none: audio ok without a device"

# --silent opens no device at all.
run silent capture 0 --silent --lang sc
grep -aq '  audio' "$work/silent.log" && fail "silent: audio was started"
[ -e "$work/silent.wav" ] && fail "silent: a device was opened"
echo "audio ok"
