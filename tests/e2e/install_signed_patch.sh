#!/usr/bin/env bash
# A patch signed by make_patch.sh (with a throw-away certificate, made here) vouches for every
# file in it. Made --from an old version (a delta, a whole archive, a PATCHLIST) and with a
# readme added, it installs, and the readme stays out of the game. The same patch with one
# byte of an archive changed and SHA256SUMS and PATCHLIST written again to match is refused
# before anything is written (exit code 11, the errChanged sheet), as is one without
# SHA256SUMS; so is the program when its signed bytes were changed (a byte of its DOS stub or of
# its seal) or its signature removed: Wine's WinVerifyTrust reports the bad digest or the
# missing signature. Unsigned, the patch installs as it always did, even changed, and the log
# says it is not vouched for.
set -uo pipefail
source "$(dirname "$0")/../harness/lib.sh"
use_fresh_prefix install_signed_patch

root="$WINEPREFIX/drive_c/velnari-e2e"
old="$root/old" new="$root/new" game="$root/game" out="$root/out"
mkdir -p "$old" "$new" "$out"
head -c 6M /dev/urandom > "$old/data.xp3"
head -c 1M /dev/urandom > "$old/patch1.xp3"
{ head -c 2M "$old/data.xp3"; head -c 200K /dev/urandom; tail -c +$((2 * 1048576 + 50001)) "$old/data.xp3"; } > "$new/data.xp3"
cp "$old/patch1.xp3" "$new/patch1.xp3"
head -c 700K /dev/urandom > "$new/voice.xp3"
printf 'Velnari patch notes\r\n' > "$new/README.txt"
echo stub > "$old/Velnari.exe"

# The certificate and its password never lie in the source tree (make_patch.sh refuses that).
keys=$(mktemp -d)
trap 'rc=$?; rm -rf "$keys"; (exit $rc); harness_finish' EXIT
password="throwaway-$RANDOM-$RANDOM"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Velnari test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/signer.pfx" -passout "pass:$password"

# The release folder of the program under test, as the build makes it.
bash "$VELNARI_SOURCE/tools/release/make_release.sh" "$VELNARI_EXE_TREE/VelnariPatchSetup.exe" "$root/release" \
    > "$TEST_ARTIFACTS/make_release.txt" 2>&1 || fail "make_release failed: $(cat "$TEST_ARTIFACTS/make_release.txt")"
make_patch() { # folder options...
    local folder=$1
    shift
    VELNARI_RELEASE="$root/release" VELNARI_SIGN_PFX="$keys/signer.pfx" VELNARI_SIGN_PASSWORD="$password" \
        bash "$VELNARI_SOURCE/tools/release/make_patch.sh" "$@" --from "$old" --to 9 --add "$new/README.txt" "$folder" \
        "$new/data.xp3" "$new/patch1.xp3" "$new/voice.xp3" >> "$TEST_ARTIFACTS/make_patch.txt" 2>&1 ||
        fail "make_patch failed: $(cat "$TEST_ARTIFACTS/make_patch.txt")"
}
make_patch "$out/signed"
make_patch "$out/unsigned" --unsigned
grep -q "signed by Velnari test signer" "$TEST_ARTIFACTS/make_patch.txt" || fail "the patch was not signed"
[ "$(ls "$out/signed" | tr '\n' ' ')" = "NOTICES.txt PATCHLIST README.txt SHA256SUMS VelnariPatchSetup.exe data.xp3.delta voice.xp3 " ] ||
    fail "the patch holds: $(ls "$out/signed" | tr '\n' ' ')"

# Variants of a patch folder, each made from a fresh copy.
change_archive() { # folder: one byte of voice.xp3, and PATCHLIST and SHA256SUMS written to match
    /usr/bin/python3 - "$1" <<'PY'
import hashlib, os, sys
folder = sys.argv[1]
def path(name): return os.path.join(folder, name)
data = bytearray(open(path("voice.xp3"), "rb").read())
data[len(data) // 2] ^= 0x40
open(path("voice.xp3"), "wb").write(data)
digest = lambda name: hashlib.sha256(open(path(name), "rb").read()).hexdigest()
lines = open(path("PATCHLIST"), "rb").read().decode().split("\n")
lines = [l if not l.startswith("archive\tvoice.xp3\t") else "\t".join(l.split("\t")[:3] + [digest("voice.xp3")] + l.split("\t")[4:])
         for l in lines]
open(path("PATCHLIST"), "wb").write("\n".join(lines).encode())
sums = open(path("SHA256SUMS"), "rb").read().decode().splitlines()
sums = [(digest(l[66:]) + l[64:]) if l[66:] in ("voice.xp3", "PATCHLIST") else l for l in sums]
open(path("SHA256SUMS"), "wb").write(("\n".join(sums) + "\n").encode())
PY
}
flip_byte() { # file offset
    local byte
    byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    printf "$(printf '\\%03o' $((byte ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
seal_offset() { # program: where its seal's digest starts
    /usr/bin/python3 -c 'import sys, pefile
pe = pefile.PE(sys.argv[1], fast_load=True)
print(max(s.PointerToRawData + s.SizeOfRawData for s in pe.sections) + 16)' "$1"
}
variant() { # name: prepares $root/patch from the signed or unsigned patch
    rm -rf "$root/patch"
    case $1 in
    signed | "changed archive" | "no SHA256SUMS" | "a byte of the stub" | "a byte of the seal" | "no signature")
        cp -a "$out/signed" "$root/patch" ;;
    *) cp -a "$out/unsigned" "$root/patch" ;;
    esac
    local exe="$root/patch/VelnariPatchSetup.exe"
    case $1 in
    "changed archive" | "unsigned, changed") change_archive "$root/patch" ;;
    "no SHA256SUMS") rm "$root/patch/SHA256SUMS" ;;
    # "This program cannot be run in DOS mode": inside the signed bytes, and harmless to change.
    "a byte of the stub") flip_byte "$exe" 80 ;;
    "a byte of the seal") flip_byte "$exe" "$(seal_offset "$exe")" ;;
    "no signature")
        osslsigncode remove-signature -in "$exe" -out "$exe.bare" >/dev/null && mv "$exe.bare" "$exe" ||
            fail "cannot remove the signature" ;;
    esac
}

fingerprint() { (cd "$1" && find . -type f | sort | xargs -r md5sum); }
lines_before() { cat "$(log_file)" 2>/dev/null | wc -l; }
since() { tail -n +"$(($1 + 1))" "$(log_file)"; }

# variant | exit code | log lines that must follow the start, split by "^"
cases=(
    "signed|0|seal: SHA256SUMS is the one the publisher signed^signature: the program's signature covers it"
    "changed archive|11|seal: SHA256SUMS is not the one the publisher signed^error sheet: errChanged SHA256SUMS^test install refused: errChanged"
    "no SHA256SUMS|11|seal: the program is sealed, but there is no SHA256SUMS beside it^test install refused: errChanged"
    "a byte of the stub|11|signature: the program's signature does not cover it (0x80096010)^error sheet: errChanged 0x80096010"
    "a byte of the seal|11|signature: the program's signature does not cover it (0x80096010)^test install refused: errChanged"
    "no signature|11|signature: the program's signature does not cover it (0x800B0100)^test install refused: errChanged"
    "unsigned|0|seal: none; the patch is not vouched for by a signature"
    "unsigned, changed|0|seal: none; the patch is not vouched for by a signature"
)
for row in "${cases[@]}"; do
    IFS='|' read -r what code lines <<<"$row"
    variant "$what"
    rm -rf "$game" && cp -a "$old" "$game"
    before_files=$(fingerprint "$game")
    before=$(lines_before)
    start_app "$root/patch/VelnariPatchSetup.exe" --silent --lang sc --test-install "$(winpath "$game")"
    wait_exit "$APP_PID" 120 || fail "$what: the test install did not end by itself"
    [ "$EXIT_CODE" -eq "$code" ] || { since "$before" >&2; fail "$what: exit code $EXIT_CODE, expected $code"; }
    IFS='^' read -ra want <<<"$lines"
    for line in "${want[@]}"; do
        log_has_since "$before" "  $line" || { since "$before" >&2; fail "$what: no log line '$line'"; }
    done
    if [ "$code" -eq 0 ]; then
        for f in data.xp3 patch1.xp3 voice.xp3; do
            [ "$what" = "unsigned, changed" ] && [ $f = voice.xp3 ] && continue
            cmp -s "$new/$f" "$game/$f" || fail "$what: $f is not the new version"
        done
        [ ! -e "$game/README.txt" ] || fail "$what: the readme was copied into the game"
        since "$before" | grep -aq 'README' && fail "$what: the installer took note of the readme"
    else
        [ "$(fingerprint "$game")" = "$before_files" ] || fail "$what: the game folder changed"
        since "$before" | grep -aq '  install -> ' && fail "$what: an install started"
    fi
    ls -A "$game" | grep -q 'hgtmp\|hgpatch_probe' && fail "$what: temporary files left: $(ls -A "$game")"
    echo "$what: exit $EXIT_CODE"
done
echo "signed patch ok"
