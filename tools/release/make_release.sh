#!/usr/bin/env bash
# Fills the release folder: the shipped program, signed with Authenticode when the publisher
# gives a certificate, NOTICES.txt for the libraries linked into it, and SHA256SUMS written after
# the signature so it matches what ships.
#
#   make_release.sh PROGRAM RELEASE_FOLDER
#
# The certificate comes from outside the repository, through the environment of the build:
#   VELNARI_SIGN_PFX            the PKCS#12 file (certificate chain and private key)
#   VELNARI_SIGN_PASSWORD_FILE  a file whose content is its password, or
#   VELNARI_SIGN_PASSWORD       the password itself
#   VELNARI_SIGN_TIMESTAMP      an RFC 3161 timestamp server's URL (optional)
# The password only ever reaches osslsigncode on its standard input: never a command line, a
# file of ours or the build's output.
set -euo pipefail
program=$1
release=$2
name=$(basename "$program")
mkdir -p "$release"
cp -f "$program" "$release/$name.part"

if [ -z "${VELNARI_SIGN_PFX:-}" ]; then
  echo "release: $name is not signed (set VELNARI_SIGN_PFX to sign it)"
else
  pfx=$(realpath -e -- "$VELNARI_SIGN_PFX") || { echo "release: no certificate file at VELNARI_SIGN_PFX" >&2; exit 1; }
  source_dir=$(cd "$(dirname "$0")/../.." && pwd)
  case "$pfx" in
    "$source_dir"/*)
      echo "release: the certificate lies inside the source tree ($pfx); keep it outside the repository" >&2
      exit 1 ;;
  esac
  command -v osslsigncode >/dev/null || { echo "release: osslsigncode is missing (bash scripts/setup.sh)" >&2; exit 1; }
  args=(sign -pkcs12 "$pfx" -readpass /dev/stdin -h sha256)
  [ -n "${VELNARI_SIGN_TIMESTAMP:-}" ] && args+=(-ts "$VELNARI_SIGN_TIMESTAMP")
  rm -f "$release/$name.signed"
  if [ -n "${VELNARI_SIGN_PASSWORD_FILE:-}" ]; then
    [ -r "$VELNARI_SIGN_PASSWORD_FILE" ] || { echo "release: cannot read VELNARI_SIGN_PASSWORD_FILE" >&2; exit 1; }
    password() { head -n 1 -- "$VELNARI_SIGN_PASSWORD_FILE" | tr -d '\r\n'; }
  else
    password() { printf '%s' "${VELNARI_SIGN_PASSWORD:-}"; }
  fi
  if ! password | osslsigncode "${args[@]}" -in "$release/$name.part" -out "$release/$name.signed" >/dev/null 2>"$release/sign-errors.txt"; then
    echo "release: signing $name failed:" >&2
    cat "$release/sign-errors.txt" >&2
    rm -f "$release/$name.part" "$release/$name.signed" "$release/sign-errors.txt"
    exit 1
  fi
  rm -f "$release/sign-errors.txt"
  mv -f "$release/$name.signed" "$release/$name.part"
  echo "release: $name signed with $(basename "$pfx")${VELNARI_SIGN_TIMESTAMP:+ and timestamped}"
fi
mv -f "$release/$name.part" "$release/$name"

# libgcrypt and libgpg-error (the archives' SHA-256) are linked into the program; the LGPL asks
# that their notices travel with it. Taken from the packages the build linked them from.
notices=(/usr/share/doc/libgcrypt-mingw-w64-dev/copyright /usr/share/doc/libgpg-error-mingw-w64-dev/copyright)
for f in "${notices[@]}"; do [ -r "$f" ] || { echo "release: no $f (bash scripts/setup.sh)" >&2; exit 1; }; done
{
  echo "$name contains libgcrypt and libgpg-error, linked in unchanged from Debian's mingw-w64"
  echo "packages libgcrypt-mingw-w64-dev and libgpg-error-mingw-w64-dev. Both are under the GNU"
  echo "Lesser General Public License, version 2.1 or later. Their notices follow."
  for f in "${notices[@]}"; do
    printf '\n==== %s ====\n\n' "$(basename "$(dirname "$f")")"
    cat "$f"
  done
} > "$release/NOTICES.txt.part"
mv -f "$release/NOTICES.txt.part" "$release/NOTICES.txt"
(cd "$release" && sha256sum "$name" NOTICES.txt > SHA256SUMS)
