#!/usr/bin/env bash
# Signing happens where the patch is made. The build's release step leaves the program unsigned
# whatever the environment says, and says so in one line, so no build can turn a signed program
# back into an unsigned one. make_patch.sh signs it (throw-away certificates here) with the
# patch's seal inside: the password, from a file or the environment, appears in no output and no
# file; the timestamp form README gives (VELNARI_SIGN_TIMESTAMP, an RFC 3161 URL) timestamps the
# signature; a certificate, password or timestamp server that fails is named before anything is
# made, and leaves nothing under the final names; one changed byte breaks the signature.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
tools="$source_dir/tools/release"
source "$source_dir/tests/harness/signing.sh"
program="$VELNARI_WIN32/VelnariPatchSetup.exe"
work=$(mktemp -d)
trap 'stop_timestamp_server; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
make_certificates "$work"
password=$SIGN_PASSWORD
printf '%s\n' "$password" >"$work/password.txt"
head -c 20000 /dev/urandom >"$work/data.xp3"

# The release step: unsigned with or without the signing settings, one line saying so.
for how in without with; do
    if [ $how = with ]; then
        VELNARI_SIGN_PFX="$work/signer.pfx" VELNARI_SIGN_PASSWORD="$password" \
            bash "$tools/make_release.sh" "$program" "$work/release" >"$work/release.out" 2>&1
    else
        env -u VELNARI_SIGN_PFX bash "$tools/make_release.sh" "$program" "$work/release" >"$work/release.out" 2>&1
    fi || { cat "$work/release.out"; fail "release step failed ($how the signing settings)"; }
    cat "$work/release.out"
    [ "$(grep -c 'not signed.*make_patch.sh signs it' "$work/release.out")" -eq 1 ] || fail "no one-line note that make_patch.sh signs ($how)"
    cmp "$program" "$work/release/VelnariPatchSetup.exe" || fail "the release program differs from the build ($how)"
    (cd "$work/release" && sha256sum --check --strict --quiet SHA256SUMS)
done
grep -qF "$password" "$work/release.out" && fail "the release step printed the password"

make_patch() { # folder [env...]: a patch of data.xp3 from the release folder
    local folder=$1
    shift
    env "$@" VELNARI_RELEASE="$work/release" bash "$tools/make_patch.sh" "$folder" "$work/data.xp3"
}

# Signed, with the password from a file and then from the environment; timestamped by the
# form README gives.
start_timestamp_server "$work" || fail "the timestamp server did not start: $(cat "$work/tsa.err")"
while IFS='|' read -r how pfx password_file password_value timestamp; do
    out="$work/signed-$how"
    make_patch "$out" VELNARI_SIGN_PFX="$pfx" VELNARI_SIGN_PASSWORD_FILE="$password_file" \
        VELNARI_SIGN_PASSWORD="$password_value" VELNARI_SIGN_TIMESTAMP="$timestamp" >"$out.out" 2>&1 ||
        { cat "$out.out"; fail "signing ($how) failed"; }
    cat "$out.out"
    grep -qF "$password" "$out.out" && fail "the password appears in the output ($how)"
    grep -rqF "$password" "$out" "$out.zip" && fail "the password was written into the patch ($how)"
    exe="$out/VelnariPatchSetup.exe"
    osslsigncode verify -CAfile "$work/signer.pem" -TSA-CAfile "$work/tsa.pem" -in "$exe" >"$out.verify" 2>&1 ||
        { cat "$out.verify"; fail "signature ($how) does not verify"; }
    grep -q 'Signature verification: ok' "$out.verify" || { cat "$out.verify"; fail "no verified signature ($how)"; }
    # Under the signature: the release program and the seal of this patch's SHA256SUMS, nothing
    # else (the PE checksum aside, which signing sets).
    [ "$(/usr/bin/python3 "$tools/patch_seal.py" info "$exe")" = \
        "signed sealed $(/usr/bin/python3 "$tools/patch_seal.py" digest "$out/SHA256SUMS")" ] || fail "the program is not sealed ($how)"
    rm -f "$work/bare.exe"
    osslsigncode remove-signature -in "$exe" -out "$work/bare.exe" >/dev/null
    /usr/bin/python3 - "$program" "$work/bare.exe" <<'PY' || fail "the signed program is not the release program and its seal ($how)"
import struct, sys
built, bare = (bytearray(open(p, "rb").read()) for p in sys.argv[1:])
checksum = struct.unpack_from("<I", built, 0x3C)[0] + 24 + 64
for b in (built, bare):
    b[checksum:checksum + 4] = bytes(4)
sys.exit(0 if bare[:len(built)] == built and len(bare) == len(built) + 48 and bare[len(built):].startswith(b"VelnariSumsSeal1") else 1)
PY
    if [ -n "$timestamp" ]; then
        grep -q 'Timestamp Server Signature verification: ok' "$out.verify" || { cat "$out.verify"; fail "not timestamped ($how)"; }
        grep -q "signed by Velnari test signer and timestamped" "$out.out" || fail "the summary does not say timestamped ($how)"
        grep -q "no timestamp" "$out.out" && fail "a note of no timestamp ($how)"
    else
        grep -q "make_patch: the signature has no timestamp" "$out.out" || fail "no note of the missing timestamp ($how)"
    fi
done <<EOF
file|$work/signer.pfx|$work/password.txt||$TSA_URL
environment|$work/signer.pfx||$password|
EOF
stop_timestamp_server

# Failures: each found by a trial signing before any archive is read, the password unsaid, and
# nothing left under the final names.
mkdir -p "$source_dir/build/signing-test-$$"
cp "$work/signer.pfx" "$source_dir/build/signing-test-$$/inside.pfx"
trap 'stop_timestamp_server; rm -rf "$work" "$source_dir/build/signing-test-$$"' EXIT
while IFS='|' read -r why pfx password_file password_value timestamp message; do
    out="$work/failed"
    if make_patch "$out" VELNARI_SIGN_PFX="$pfx" VELNARI_SIGN_PASSWORD_FILE="$password_file" \
        VELNARI_SIGN_PASSWORD="$password_value" VELNARI_SIGN_TIMESTAMP="$timestamp" >"$out.out" 2>&1; then
        cat "$out.out"
        fail "signed with $why"
    fi
    echo "failed as it should ($why): $(tail -n 1 "$out.out")"
    grep -qF -- "$message" "$out.out" || { cat "$out.out"; fail "$why: no \"$message\""; }
    grep -qF "$password" "$out.out" && fail "the password appears in the output ($why)"
    left=$(ls -A "$work" | grep -E '^(failed|failed\.zip|\.failed\.part-.*)$' || true)
    [ -z "$left" ] || fail "a failed signing ($why) left $left"
done <<EOF
a wrong password|$work/signer.pfx||wrong-$password||signing VelnariPatchSetup.exe with $work/signer.pfx failed: Failed to parse PKCS#12 file
no certificate file|$work/none.pfx||$password||no certificate file at VELNARI_SIGN_PFX
an unreadable password file|$work/signer.pfx|$work/none.txt|||cannot read VELNARI_SIGN_PASSWORD_FILE
a certificate in the source tree|$source_dir/build/signing-test-$$/inside.pfx||$password||keep it outside the repository
a timestamp that is no URL|$work/signer.pfx||$password|timestamp.example.com|is not the http:// or https:// URL of an RFC 3161 timestamp server
a timestamp server that does not answer|$work/signer.pfx||$password|http://127.0.0.1:9/|the timestamp server VELNARI_SIGN_TIMESTAMP (http://127.0.0.1:9/) gave no RFC 3161 timestamp
EOF

# Without the settings, an unsigned patch only when asked for.
make_patch "$work/unsigned" -u VELNARI_SIGN_PFX >"$work/unsigned.out" 2>&1 && fail "an unsigned patch without --unsigned"
grep -qF "VelnariPatchSetup.exe is not signed: set VELNARI_SIGN_PFX" "$work/unsigned.out" || fail "wrong message: $(cat "$work/unsigned.out")"

# One changed byte in the signed program, in its code, fails verification.
signed="$work/signed-file/VelnariPatchSetup.exe"
cp "$signed" "$work/tampered.exe"
offset=4096
byte=$(od -An -tu1 -j "$offset" -N1 "$work/tampered.exe" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$work/tampered.exe" bs=1 seek="$offset" conv=notrunc status=none
cmp -s "$signed" "$work/tampered.exe" && fail "the byte was not changed"
if osslsigncode verify -CAfile "$work/signer.pem" -in "$work/tampered.exe" >"$work/tampered.verify" 2>&1; then
    cat "$work/tampered.verify"
    fail "a changed byte still verifies"
fi
echo "release signing ok"
