#!/usr/bin/env bash
# The publisher's patch folder: the release program, the archives and a SHA256SUMS that covers
# exactly them, zipped as one folder; and the archive lists the installer would refuse are
# refused here first.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/release/make_patch.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
head -c 300000 /dev/urandom > "$work/in/data.xp3"
head -c 1000 /dev/urandom > "$work/in/补丁.XP3"
out="$work/out/Velnari Patch 1.2"
mkdir -p "$work/out"

bash "$script" "$out" "$work/in/data.xp3" "$work/in/补丁.XP3"
cd "$out"
[ "$(ls | sort | tr '\n' '/')" = "NOTICES.txt/SHA256SUMS/VelnariPatchSetup.exe/data.xp3/补丁.XP3/" ] || { ls; exit 1; }
cmp VelnariPatchSetup.exe "$VELNARI_RELEASE/VelnariPatchSetup.exe"
sha256sum --check --strict SHA256SUMS
[ "$(wc -l < SHA256SUMS)" -eq 4 ]
grep -qE '^[0-9a-f]{64} \*补丁\.XP3$' SHA256SUMS
# The zip unpacks to the same folder, byte for byte.
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$out.zip")
diff -r "$out" "$work/unpacked/Velnari Patch 1.2"

refuse() { # why archives...
    local why=$1
    shift
    if bash "$script" "$work/refused" "$@" 2> "$work/err.txt"; then echo "not refused: $why" >&2; exit 1; fi
    [ ! -e "$work/refused" ] && [ ! -e "$work/refused.zip" ] || { echo "files left after: $why" >&2; exit 1; }
    echo "refused ($why): $(cat "$work/err.txt")"
}
: > "$work/in/empty.xp3"
head -c 10 /dev/urandom > "$work/in/readme.txt"
cp "$work/in/data.xp3" "$work/in/DATA.xp3"
refuse "empty archive" "$work/in/data.xp3" "$work/in/empty.xp3"
refuse "not an archive" "$work/in/readme.txt"
refuse "same name twice" "$work/in/data.xp3" "$work/in/DATA.xp3"
refuse "no such file" "$work/in/none.xp3"
mkdir "$work/refused"
if bash "$script" "$work/refused" "$work/in/data.xp3" 2>/dev/null; then echo "an existing folder was reused" >&2; exit 1; fi
echo "patch folder ok"
