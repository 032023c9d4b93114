# What the publisher's scripts check in a patch: the program's file version and Authenticode
# signature, and file names Windows can unpack and the installer takes. Sourced by make_patch.sh
# and check_patch.sh.

program_version() { # exe: prints its file version a.b.c.d, from the version block
  /usr/bin/python3 - "$1" <<'PY'
import sys
import pefile

try:
    pe = pefile.PE(sys.argv[1], fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
except (OSError, pefile.PEFormatError) as e:
    sys.exit("%s: %s" % (sys.argv[1], e))
info = getattr(pe, "VS_FIXEDFILEINFO", None)
if not info:
    sys.exit("%s has no version block" % sys.argv[1])
v = info[0]
print("%d.%d.%d.%d" % (v.FileVersionMS >> 16, v.FileVersionMS & 0xFFFF, v.FileVersionLS >> 16, v.FileVersionLS & 0xFFFF))
PY
}

canonical_version() { # a.b.c.d: prints it without leading zeros, or fails when it is no version
  local IFS=. parts n out=()
  [[ $1 =~ ^[0-9]{1,5}\.[0-9]{1,5}\.[0-9]{1,5}\.[0-9]{1,5}$ ]] || return 1
  read -ra parts <<<"$1"
  for n in "${parts[@]}"; do
    (( 10#$n <= 65535 )) || return 1
    out+=($((10#$n)))
  done
  echo "${out[*]}"
}

label_problem() { # text: why it is no version label, or nothing
  PYTHONPATH=$here /usr/bin/python3 -c 'import sys; from patch_list import label_problem; print(label_problem(sys.argv[1]) or "")' "$1"
}

# One --from as both scripts read it: LABEL=FOLDER, or a folder whose name is the label. A text
# whose part before the first "=" holds no "/" is a label and a folder ("./a=b" names the folder
# a=b). Sets from_label and from_path, and from_named to 1 when the label was given.
split_from() { # argument
  from_label=${1%%=*} from_named=0
  if [ "$from_label" != "$1" ] && [[ $from_label != */* ]]; then
    from_path=${1#*=} from_named=1
  else
    from_path=$1 from_label=$(basename -- "$(realpath -ms -- "$1")")
  fi
}

# Sets signature to signed, unsigned or broken, signer to the signing certificate's common name
# (or its whole subject), trusted to yes when the certificate store (this machine's, or the CA
# file given) vouches for the chain, self_signed to yes for a certificate that is its own
# issuer, timestamp to yes when a timestamp countersigns the signature (stamped_at: when), and
# expires to the certificate's end. "signed" only needs the signature to cover these bytes.
read_signature() { # exe [ca_file]
  local out current calculated subject issuer ca=()
  signature=broken signer="" trusted=no self_signed=no timestamp=no stamped_at="" expires=""
  [ -z "${2:-}" ] || ca=(-CAfile "$2")
  out=$(osslsigncode verify "${ca[@]}" -in "$1" 2>&1) || true
  if grep -q "^No signature found" <<<"$out"; then
    signature=unsigned
    return
  fi
  current=$(sed -n 's/^Current message digest *: *\([0-9A-Fa-f]*\).*/\1/p' <<<"$out")
  calculated=$(sed -n 's/^Calculated message digest *: *\([0-9A-Fa-f]*\).*/\1/p' <<<"$out")
  # The signer's own certificate: the first one listed under "Signer's certificate".
  signer_field() { awk -v field="$1" '/^Signer.s certificate:/ { found = 1 }
    found && ($1 == field || $1 == field ":") { sub(/^[ \t]*[A-Za-z]+ *: */, ""); print; exit }' <<<"$out"; }
  subject=$(signer_field Subject)
  issuer=$(signer_field Issuer)
  expires=$(signer_field notAfter)
  signer=$(sed -n 's|.*/CN=\([^/]*\).*|\1|p' <<<"$subject")
  signer=${signer:-$subject}
  [ -n "$subject" ] && [ "$subject" = "$issuer" ] && self_signed=yes
  # osslsigncode 2.9 says "Timestamp time: …"; 2.5, Debian 12's own, "The signature is timestamped: …".
  stamped_at=$(sed -n -e 's/^[ \t]*Timestamp time: *//p' -e 's/^The signature is timestamped: *//p' <<<"$out" | head -n 1)
  [ -n "$stamped_at" ] && timestamp=yes
  [ -n "$current" ] && [ "$current" = "$calculated" ] && ! grep -q MISMATCH <<<"$out" || return 0
  signature=signed
  grep -q "^Signature verification: ok" <<<"$out" && trusted=yes
  return 0
}

human_size() { # bytes: prints them in KiB, MiB or GiB with one decimal
  awk -v n="$1" 'BEGIN {
    split("bytes KiB MiB GiB TiB", unit, " "); i = 1
    while (n >= 1024 && i < 5) { n /= 1024; i++ }
    printf(i == 1 ? "%d %s" : "%.1f %s", n, unit[i]) }'
}

# Prints why Windows could not create a file or folder of that name, or nothing; with "file", also
# why the installer would not write or read an archive or a delta by it (a name that can stand
# for another file). Explorer stops unpacking at a name Windows cannot create, or makes a
# different one, so the installer would miss the archive. The rules are windows_names.py's, the
# installer's own.
names_tool="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/windows_names.py"
windows_name_problem() { # name [file]
  /usr/bin/python3 "$names_tool" "${2:-create}" "$1"
}
