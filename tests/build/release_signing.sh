#!/usr/bin/env bash
# The release step signs the shipped program when given a certificate: a throw-away
# self-signed one here. The signature verifies against that certificate, SHA256SUMS matches
# the signed program, the password appears in no output, and one changed byte breaks the
# signature. Without a certificate the program ships as built, and the step says so. A signing
# that fails leaves no program in the release folder.
set -euo pipefail
make_release="$(cd "$(dirname "$0")/../.." && pwd)/tools/release/make_release.sh"
program="$VELNARI_WIN32/VelnariPatchSetup.exe"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

password="throwaway-$RANDOM-$RANDOM"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Velnari test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/signer.pfx" \
    -passout "pass:$password"
printf '%s\n' "$password" >"$work/password.txt"

# Unsigned: the program as built, and one line that says so.
env -u VELNARI_SIGN_PFX bash "$make_release" "$program" "$work/unsigned" >"$work/unsigned.out" 2>&1 ||
    { cat "$work/unsigned.out"; fail "unsigned release failed"; }
cat "$work/unsigned.out"
[ "$(grep -c 'not signed' "$work/unsigned.out")" -eq 1 ] || fail "no one-line note of an unsigned release"
cmp "$program" "$work/unsigned/VelnariPatchSetup.exe" || fail "unsigned release differs from the build"
(cd "$work/unsigned" && sha256sum --check --strict SHA256SUMS)

# Signed, with the password from a file and then from the environment.
for how in file environment; do
    out="$work/signed-$how"
    if [ "$how" = file ]; then
        VELNARI_SIGN_PFX="$work/signer.pfx" VELNARI_SIGN_PASSWORD_FILE="$work/password.txt" \
            bash "$make_release" "$program" "$out" >"$out.out" 2>&1 || { cat "$out.out"; fail "signing ($how) failed"; }
    else
        VELNARI_SIGN_PFX="$work/signer.pfx" VELNARI_SIGN_PASSWORD="$password" \
            bash "$make_release" "$program" "$out" >"$out.out" 2>&1 || { cat "$out.out"; fail "signing ($how) failed"; }
    fi
    cat "$out.out"
    grep -qF "$password" "$out.out" && fail "the password appears in the output ($how)"
    grep -rqF "$password" "$out" && fail "the password was written into the release folder ($how)"
    [ "$(ls "$out")" = "$(printf 'NOTICES.txt\nSHA256SUMS\nVelnariPatchSetup.exe')" ] || fail "release folder holds $(ls "$out" | tr '\n' ' ')"
    (cd "$out" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not match the signed program ($how)"
    osslsigncode verify -CAfile "$work/cert.pem" -in "$out/VelnariPatchSetup.exe" >"$out.verify" 2>&1 ||
        { cat "$out.verify"; fail "signature ($how) does not verify"; }
    grep -q 'Signature verification: ok' "$out.verify" || { cat "$out.verify"; fail "no verified signature ($how)"; }
done

# A signing that fails leaves no program behind, not even the one an earlier build left there
# (signed or not, it is not this build's), nor a list claiming one, nor a partial copy; and the
# password stays unsaid.
while IFS='|' read -r why pfx password_file password_value; do
    out="$work/failed"
    rm -rf "$out" && cp -r "$work/signed-file" "$out"
    if VELNARI_SIGN_PFX="$pfx" VELNARI_SIGN_PASSWORD_FILE="$password_file" VELNARI_SIGN_PASSWORD="$password_value" \
        bash "$make_release" "$program" "$out" >"$out.out" 2>&1; then
        cat "$out.out"
        fail "signed with $why"
    fi
    echo "failed as it should ($why): $(tail -n 1 "$out.out")"
    grep -qF "$password" "$out.out" && fail "the password appears in the output ($why)"
    left=$(ls -A "$out" | grep -v '^NOTICES.txt$' || true)
    [ -z "$left" ] || fail "a failed signing ($why) left $(tr '\n' ' ' <<<"$left")in the release folder"
done <<EOF
a wrong password|$work/signer.pfx||wrong-$password
no certificate file|$work/none.pfx||$password
an unreadable password file|$work/signer.pfx|$work/none.txt|
EOF

# One changed byte in the signed program, in its code, fails verification.
signed="$work/signed-file/VelnariPatchSetup.exe"
cp "$signed" "$work/tampered.exe"
offset=4096
byte=$(od -An -tu1 -j "$offset" -N1 "$work/tampered.exe" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$work/tampered.exe" bs=1 seek="$offset" conv=notrunc status=none
cmp -s "$signed" "$work/tampered.exe" && fail "the byte was not changed"
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/tampered.exe" >"$work/tampered.verify" 2>&1; then
    cat "$work/tampered.verify"
    fail "a changed byte still verifies"
fi
echo "release signing ok"
