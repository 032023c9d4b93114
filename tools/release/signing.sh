# Authenticode signing with the publisher's certificate, for make_patch.sh; sourced. The
# certificate comes from outside the repository, through the environment:
#   VELNARI_SIGN_PFX            the PKCS#12 file (certificate chain and private key)
#   VELNARI_SIGN_PASSWORD_FILE  a file whose first line is its password, or
#   VELNARI_SIGN_PASSWORD       the password itself
#   VELNARI_SIGN_TIMESTAMP      the URL of an RFC 3161 timestamp server (optional)
# The password only ever reaches osslsigncode on its standard input: never a command line, a
# file of ours or the output.

# Checks what signing needs before any long work. Prints why not and fails.
signing_ready() { # source_dir
  local source_dir=$1 signing_pfx
  signing_pfx=$(realpath -e -- "$VELNARI_SIGN_PFX" 2>/dev/null) || { echo "no certificate file at VELNARI_SIGN_PFX ($VELNARI_SIGN_PFX)"; return 1; }
  case "$signing_pfx" in
    "$source_dir"/*) echo "the certificate lies inside the source tree ($signing_pfx); keep it outside the repository"; return 1 ;;
  esac
  command -v osslsigncode >/dev/null || { echo "osslsigncode is missing (bash scripts/setup.sh)"; return 1; }
  if [ -n "${VELNARI_SIGN_PASSWORD_FILE:-}" ] && [ ! -r "$VELNARI_SIGN_PASSWORD_FILE" ]; then
    echo "cannot read VELNARI_SIGN_PASSWORD_FILE ($VELNARI_SIGN_PASSWORD_FILE)"
    return 1
  fi
  # osslsigncode's -ts takes the URL of an RFC 3161 server (its -t is the older Authenticode
  # protocol, which the server named here need not speak).
  if [ -n "${VELNARI_SIGN_TIMESTAMP:-}" ] && [[ ! $VELNARI_SIGN_TIMESTAMP =~ ^https?://[^[:space:]]+$ ]]; then
    echo "VELNARI_SIGN_TIMESTAMP ($VELNARI_SIGN_TIMESTAMP) is not the http:// or https:// URL of an RFC 3161 timestamp server"
    return 1
  fi
}

signing_password() {
  if [ -n "${VELNARI_SIGN_PASSWORD_FILE:-}" ]; then
    head -n 1 -- "$VELNARI_SIGN_PASSWORD_FILE" | tr -d '\r\n'
  else
    printf '%s' "${VELNARI_SIGN_PASSWORD:-}"
  fi
}

# Signs the file in place, SHA-256, timestamped when VELNARI_SIGN_TIMESTAMP is set and "stamp"
# is asked for; the scratch folder takes the signed copy and osslsigncode's messages, which
# are printed when it fails.
sign_file() { # file scratch_folder [stamp]
  local file=$1 scratch=$2 args
  args=(sign -pkcs12 "$(realpath -e -- "$VELNARI_SIGN_PFX")" -readpass /dev/stdin -h sha256)
  [ "${3:-}" = stamp ] && [ -n "${VELNARI_SIGN_TIMESTAMP:-}" ] && args+=(-ts "$VELNARI_SIGN_TIMESTAMP")
  rm -f -- "$scratch/signed.exe"
  # Both streams: osslsigncode 2.5 (Debian 12's own) writes its errors to standard output.
  if ! signing_password | osslsigncode "${args[@]}" -in "$file" -out "$scratch/signed.exe" >"$scratch/sign-errors.txt" 2>&1; then
    # osslsigncode's own words, without OpenSSL's error stack, its closing "Failed", and its
    # advice to use -t, the older protocol, which a server that speaks only RFC 3161 does not answer.
    local said
    said=$(grep -v -e '^ *$' -e '^[0-9A-F]*:error:' -e '^Failed$' -e 'Use the "-t" option' "$scratch/sign-errors.txt" | paste -sd ';' - | sed 's/;/; /g')
    if grep -q -e 'timestamp' -e 'HTTP failure' -e 'unauthenticated attributes' "$scratch/sign-errors.txt" && [[ " ${args[*]} " == *" -ts "* ]]; then
      said="the timestamp server VELNARI_SIGN_TIMESTAMP ($VELNARI_SIGN_TIMESTAMP) gave no RFC 3161 timestamp ($(grep -o -m 1 -e 'Connection refused' -e 'Name or service not known' -e 'timed out' "$scratch/sign-errors.txt" || echo "$said"))"
    fi
    echo "$said"
    rm -f -- "$scratch/signed.exe" "$scratch/sign-errors.txt"
    return 1
  fi
  rm -f -- "$scratch/sign-errors.txt"
  mv -f -- "$scratch/signed.exe" "$file"
}
