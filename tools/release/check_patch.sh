#!/usr/bin/env bash
# The publisher's last step before an upload: takes the patch zip as a player would, unpacked
# into a temporary folder, and checks what the installer will check there, and more.
#
#   check_patch.sh [--version A.B.C.D] [--allow-untrusted] [--ca-file FILE]
#                  [--from [LABEL=]FOLDER]... PATCH.zip
#
#   --allow-untrusted  a certificate Windows does not trust (self-signed, a test one) is a
#                      warning, not a problem
#   --ca-file FILE     the roots to trust (PEM), for a certificate whose root this machine's
#                      store lacks but Windows has
#   --from LABEL=FOLDER
#                      the archives players of version LABEL have (--from FOLDER: the folder's
#                      name is the label), as make_patch.sh takes them: each PATCHLIST line of
#                      that version must hold for the copy there, each of its deltas must
#                      rebuild the listed archive from it, byte for byte (build/tools/hpatchz,
#                      or VELNARI_HPATCHZ), and each archive not shipped whole must be one its
#                      players can get
#
# The zip must unpack to one folder whose SHA256SUMS lists every other file in it and matches
# each, with the program, NOTICES.txt and at least one .xp3 archive or delta, all under names
# Windows can create; the program must carry a signature that covers its bytes, made with a
# certificate Windows trusts, and the seal make_patch.sh put into it, which must hold the digest
# of this SHA256SUMS (and, with --version, have that file version); a signature without a
# timestamp is a warning. A patch that ships deltas has a PATCHLIST (format 2, or 1 from
# before), which must read as the installer reads it, and list every archive and delta in the
# folder: each archive shipped whole with its size and SHA-256, and each delta, whose own header
# must say it rebuilds the listed size from a base of the size of every line that names it. It reports the program's version and signer,
# and its last line says whether the patch is ready to upload (exit 0) or not (exit 1, the
# problems above it).
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
here=$(cd "$(dirname "$0")" && pwd)
source "$here/patch_checks.sh"
program=VelnariPatchSetup.exe

usage() { echo "usage: check_patch.sh [--version A.B.C.D] [--allow-untrusted] [--ca-file FILE] [--from [LABEL=]FOLDER]... PATCH.zip" >&2; exit 2; }
want_version="" allow_untrusted=0 ca_file="" from_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --version) [ $# -ge 2 ] || usage; want_version=$2; shift ;;
    --version=*) want_version=${1#--version=} ;;
    --allow-untrusted) allow_untrusted=1 ;;
    --ca-file) [ $# -ge 2 ] || usage; ca_file=$2; shift ;;
    --ca-file=*) ca_file=${1#--ca-file=} ;;
    --from) [ $# -ge 2 ] || usage; from_args+=("$2"); shift ;;
    --from=*) from_args+=("${1#--from=}") ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done
[ $# -eq 1 ] || usage
zip=$1
if [ -n "$want_version" ]; then
  canonical=$(canonical_version "$want_version") || { echo "check_patch: --version $want_version is not four numbers a.b.c.d" >&2; exit 2; }
  want_version=$canonical
fi
command -v osslsigncode >/dev/null || { echo "check_patch: osslsigncode is missing (bash scripts/setup.sh)" >&2; exit 2; }
[ -z "$ca_file" ] || [ -r "$ca_file" ] || { echo "check_patch: cannot read the CA file $ca_file" >&2; exit 2; }
# The bases, as make_patch.sh reads --from: LABEL=FOLDER, or a folder named after its version.
bases=()
for given in ${from_args[@]+"${from_args[@]}"}; do
  split_from "$given"
  label=$from_label path=$from_path
  why=$(label_problem "$label")
  [ -z "$why" ] || { echo "check_patch: --from $given: the label \"$label\" $why" >&2; exit 2; }
  [ -d "$path" ] || { echo "check_patch: --from $given: $path is not a folder" >&2; exit 2; }
  for ((i = 0; i < ${#bases[@]}; i += 2)); do
    [ "${bases[$i]}" != "$label" ] || { echo "check_patch: --from: the label $label is given twice" >&2; exit 2; }
  done
  bases+=("$label" "$path")
done
if [ ${#bases[@]} -gt 0 ]; then
  hpatchz=${VELNARI_HPATCHZ:-$(cd "$here/../.." && pwd)/build/tools/hpatchz}
  [ -x "$hpatchz" ] || { echo "check_patch: no hpatchz at $hpatchz to rebuild deltas with (bash scripts/build.sh)" >&2; exit 2; }
fi

problems=() warnings=0
problem() { problems+=("$*"); echo "  problem: $*"; }
warning() { warnings=$((warnings + 1)); echo "  warning: $*"; }
verdict() {
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ready to upload: $zip$([ $warnings -eq 0 ] || echo " ($warnings warning$([ $warnings -eq 1 ] || echo s) above)")"
    exit 0
  fi
  echo "NOT ready to upload: $zip (${#problems[@]} problem$([ ${#problems[@]} -eq 1 ] || echo s): ${problems[0]}$([ ${#problems[@]} -eq 1 ] || echo "; ..."))"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "check_patch: $zip"
[ -f "$zip" ] || { problem "there is no file $zip"; verdict; }
mkdir "$work/unpacked"
if ! folder=$(/usr/bin/python3 "$here/patch_zip.py" unpack "$zip" "$work/unpacked" 2>"$work/errors"); then
  problem "the zip cannot be unpacked: $(tail -n 1 "$work/errors")"
  verdict
fi
dir="$work/unpacked/$folder"
echo "  folder: $folder"

check_names() {
  local name why
  why=$(windows_name_problem "$folder")
  [ -z "$why" ] || problem "the folder name \"$folder\" $why"
  local kind
  for name in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$name" ] || continue
    name=$(basename -- "$name")
    # The installer writes or reads archives and deltas by their names.
    case ${name,,} in *.xp3 | *.delta) kind=file ;; *) kind=create ;; esac
    why=$(windows_name_problem "$name" "$kind")
    [ -z "$why" ] || problem "the name \"$name\" $why"
  done
}

check_contents() {
  local archives=0 deltas=0 bytes=0 name others=()
  [ -f "$dir/$program" ] || problem "there is no $program"
  [ -f "$dir/NOTICES.txt" ] || problem "there is no NOTICES.txt"
  for name in "$dir"/*; do
    [ -f "$name" ] || continue
    case ${name,,} in
      *.xp3) archives=$((archives + 1)) ;;
      *.delta) deltas=$((deltas + 1)) ;;
      */${program,,} | */notices.txt | */sha256sums | */patchlist) continue ;;
      *) others+=("$(basename -- "$name")"); continue ;;
    esac
    bytes=$((bytes + $(stat -c %s -- "$name")))
    [ -s "$name" ] || problem "$(basename -- "$name") is empty"
  done
  [ $((archives + deltas)) -gt 0 ] || problem "there is no .xp3 archive"
  if [ $deltas -eq 0 ]; then
    echo "  archives: $archives ($(human_size $bytes))"
  else
    echo "  archives: $archives whole, $deltas as $([ $deltas -eq 1 ] && echo "a delta" || echo deltas) ($(human_size $bytes))"
  fi
  # A readme and the like: shipped, listed, and left alone by the installer.
  if [ ${#others[@]} -gt 0 ]; then
    local list
    list=$(printf '%s, ' "${others[@]}")
    echo "  also: ${list%, }"
  fi
  if /usr/bin/python3 "$here/patch_zip.py" check "$dir" >"$work/listed" 2>"$work/problems"; then
    echo "  SHA256SUMS: every file matches"
    [ ! -s "$work/listed" ] || echo "  $(cat "$work/listed"); each matches its files"
  else
    while IFS= read -r name; do problem "$name"; done <"$work/problems"
  fi
}

check_program() {
  [ -f "$dir/$program" ] || return 0
  local version why
  if ! version=$(program_version "$dir/$program" 2>/dev/null); then
    problem "the version of $program cannot be read"
    version=unknown
  fi
  read_signature "$dir/$program" "$ca_file"
  case $signature in
    signed)
      echo "  program: $program $version, signed by $signer"
      check_trust
      check_seal ;;
    unsigned)
      echo "  program: $program $version, not signed"
      problem "$program is not signed" ;;
    broken)
      echo "  program: $program $version, signature broken"
      problem "the signature of $program does not match its bytes" ;;
  esac
  if [ -n "$want_version" ] && [ "$version" != "$want_version" ]; then
    problem "$program is version $version, not $want_version"
  fi
}

# What Windows will say of the publisher, and for how long.
check_trust() {
  local why
  if [ "$trusted" = yes ]; then
    echo "  certificate: its chain is trusted${ca_file:+ by $ca_file}; it expires $expires"
  else
    why="the certificate chain of $program leads to no root this machine trusts"
    [ -z "$ca_file" ] || why="the certificate chain of $program leads to no root in $ca_file"
    [ "$self_signed" = yes ] && why="the certificate of $program is self-signed"
    if [ "$allow_untrusted" = 1 ]; then
      warning "Windows will show an unknown publisher: $why (allowed by --allow-untrusted)"
    else
      problem "Windows will show an unknown publisher: $why (--allow-untrusted for a test patch; --ca-file for a root this machine lacks)"
    fi
  fi
  if [ "$timestamp" = yes ]; then
    echo "  timestamp: $stamped_at"
  else
    warning "the signature has no timestamp: Windows stops accepting it when the certificate expires ($expires); sign with VELNARI_SIGN_TIMESTAMP"
  fi
}

# The seal: the digest of SHA256SUMS that the signature covers, which the installer holds the
# list beside it to.
check_seal() {
  local carries sealed
  carries=$(/usr/bin/python3 "$here/patch_seal.py" info "$dir/$program" 2>&1) || { problem "$carries"; return; }
  case $carries in
    "signed sealed "*)
      sealed=${carries#signed sealed }
      if [ ! -f "$dir/SHA256SUMS" ]; then
        problem "$program is sealed, but there is no SHA256SUMS: the installer will refuse the patch"
      elif [ "$(/usr/bin/python3 "$here/patch_seal.py" digest "$dir/SHA256SUMS")" = "$sealed" ]; then
        echo "  seal: the signature covers SHA256SUMS and every file it lists"
      else
        problem "the digest $program carries does not match SHA256SUMS: the installer will refuse the patch as changed after it was made"
      fi ;;
    "signed damaged")
      problem "the seal in $program is damaged: the installer will refuse the patch" ;;
    *)
      problem "$program carries no digest of SHA256SUMS, so its signature vouches for no other file (make the patch with make_patch.sh)" ;;
  esac
}

# With --from: what players of each of those versions get from the patch, proven on their copies.
check_bases() {
  [ ${#bases[@]} -gt 0 ] || return 0
  [ -f "$dir/PATCHLIST" ] || { problem "--from: there is no PATCHLIST to say what the patch does for each version"; return; }
  mkdir "$work/rebuilt"
  if ! /usr/bin/python3 "$here/patch_zip.py" bases "$dir" "$hpatchz" "$work/rebuilt" "${bases[@]}" 2>"$work/problems"; then
    [ -s "$work/problems" ] || echo "the bases could not be checked" >"$work/problems"
  fi
  while IFS= read -r line; do problem "$line"; done <"$work/problems"
}

check_names
check_contents
check_program
check_bases
verdict
