#!/usr/bin/env bash
# DLLs planted beside the installer never run inside it. Marker DLLs named after the system
# DLLs the program uses that are not KnownDLLs lie beside it, and Wine is told to prefer a
# native DLL for those names, which gives it Windows' search order (the program's folder
# first). The installer runs in its window, in screenshot mode and as a test install: it must
# still work, and no marker may ever record a load.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix planted_dlls

# What the program imports (bcrypt, d2d1, dwrite, winmm) or loads through the system while it runs
# (WIC, theming, the shell's property system, Direct3D under Direct2D, the audio stack, user
# profiles, the common controls, and OpenGL under Wine's Direct3D). version.dll is left out: Wine's own user32 imports it, so under Wine a version.dll
# beside any program loads before the program's first line; Windows' user32 does not import it.
# shcore.dll (the monitors' scales) is left out likewise: Wine's shlwapi, which the program
# imports, imports it; the program itself loads it by its full system path.
planted=(bcrypt d2d1 dwrite winmm windowscodecs uxtheme propsys dxgi d3d11 d3d10_1 d3d10core msacm32 mmdevapi userenv
    comctl32 opengl32)
# Markers and the probe of the program's own bitness: a 32-bit program loads only 32-bit DLLs.
markers="$VELNARI_EXE_TREE/markers"

root="$WINEPREFIX/drive_c/downloads"
dist="$root/Velnari Patch"
game="$root/game"
mkdir -p "$dist" "$game"
cp "$VELNARI_EXE" "$dist/"
head -c 3M /dev/urandom > "$dist/data.xp3"
head -c 1M /dev/urandom > "$game/data.xp3"
cp "$HWIN" "$game/Velnari.exe"
for name in "${planted[@]}"; do
    if [ -f "$markers/$name.dll" ]; then cp "$markers/$name.dll" "$dist/"; else cp "$markers/marker.dll" "$dist/$name.dll"; fi
done
export WINEDLLOVERRIDES="mscoree,mshtml=;$(IFS=,; echo "${planted[*]}")=n,b"

# Names of the markers that recorded a load.
recorded() { (cd "$dist" && ls -- *.loaded 2>/dev/null | sed 's/\.dll\.loaded$//' | sort | tr '\n' ' '); }
no_marker_ran() { # what ran
    local ran
    ran=$(recorded)
    [ -z "$ran" ] || fail "planted DLLs ran inside the installer ($1): $ran"
}
# Waits for a run to end. A marker that records ends the test at once: its exports fail, so
# the program would only stop at the Direct2D message.
wait_run() { # what seconds
    local deadline=$((SECONDS + $2))
    while kill -0 "$APP_PID" 2>/dev/null; do
        if [ -n "$(recorded)" ] || [ "$SECONDS" -ge "$deadline" ]; then
            kill "$APP_PID" 2>/dev/null
            wineserver -k >/dev/null 2>&1
            no_marker_ran "$1"
            fail "$1 did not end"
        fi
        sleep 0.2
    done
    wait_exit "$APP_PID" 5
    no_marker_ran "$1"
}

# The markers and the override really work: a program that loads these names without a limited
# search gets every marker.
cp "$VELNARI_EXE_TREE/dllprobe.exe" "$dist/"
wine "$dist/dllprobe.exe" "${planted[@]/%/.dll}" > "$TEST_ARTIFACTS/probe.txt" 2>&1
for name in "${planted[@]}"; do
    [ -f "$dist/$name.dll.loaded" ] || fail "marker $name.dll was not loaded by a plain load: $(cat "$TEST_ARTIFACTS/probe.txt")"
done
rm -f "$dist"/*.loaded "$dist/dllprobe.exe"

# Screenshot mode: the picture is drawn.
shot="$TEST_ARTIFACTS/main.png"
start_app "$dist/VelnariPatchSetup.exe" --shot "$(winpath "$shot")" --state main --lang sc --dir "$(winpath "$game")" \
    --size 960x540
wait_run "screenshot mode" 120
[ "$EXIT_CODE" -eq 0 ] || fail "screenshot mode exit code $EXIT_CODE"
grep -aqF "  shot $(winpath "$shot") -> 0x00000000" "$(log_file)" || fail "no shot line"
read -r w h colours < <(/usr/bin/identify -format '%w %h %k\n' "$shot")
[ "${w}x${h}" = 960x540 ] || fail "screenshot is ${w}x${h}"
[ "$colours" -ge 16 ] || fail "screenshot has only $colours colours"

# Test install, with the audio engine started (no device here) and a SHA256SUMS, so the archive
# is hashed while it is copied: it lands in the game, verified.
(cd "$dist" && sha256sum data.xp3 > SHA256SUMS)
start_app "$dist/VelnariPatchSetup.exe" --test-install "$(winpath "$game")"
wait_run "test install" 120
[ "$EXIT_CODE" -eq 0 ] || fail "test install exit code $EXIT_CODE"
wait_log '  install ok in ' 1 || fail "install did not finish"
cmp -s "$dist/data.xp3" "$game/data.xp3" || fail "archive not installed"
grep -aq '  verified data.xp3' "$(log_file)" || fail "archive not verified"
rm "$dist/SHA256SUMS"

# The window with the intro film and its sound: ALSA writes what Wine plays into a file, so the
# audio stack really opens a device.
home="$TEST_ARTIFACTS/home"
mkdir -p "$home"
printf 'pcm.!default { type file; slave.pcm "null"; file "%s"; format "wav"; perm 0644 }\n' "$home/sound.wav" \
    > "$home/.asoundrc"
HOME="$home" start_app "$dist/VelnariPatchSetup.exe"
wid=$(wait_window 60) || { no_marker_ran "the window"; fail "no window"; }
wait_log '  audio ok: ' 30 || fail "audio did not start"
wait_log '  locate: ' 30 || fail "detection did not finish"
sleep 2
screenshot "$wid" "$TEST_ARTIFACTS/window.png"
wine "$HWIN" close
wait_run "the window" 20
[ "$EXIT_CODE" -eq 0 ] || fail "window exit code $EXIT_CODE"
tail -n 1 "$(log_file)" | grep -aq '  exit' || fail "last line is not exit"
[ "$(stat -c %s "$home/sound.wav" 2>/dev/null || echo 0)" -gt 44 ] || fail "no sound was played"
echo "planted dlls ok"
