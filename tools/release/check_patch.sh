#!/usr/bin/env bash
# The publisher's last step before an upload: takes the patch zip as a player would, unpacked
# into a temporary folder, and checks what the installer will check there, and more.
#
#   check_patch.sh [--version A.B.C.D] PATCH.zip
#
# The zip must unpack to one folder whose SHA256SUMS lists every other file in it and matches
# each, with the program, NOTICES.txt and at least one .xp3 archive or delta, all under names
# Windows can create; the program must carry a signature that covers its bytes (and, with
# --version, have that file version). A patch that ships deltas has a PATCHLIST, which must
# read as the installer reads it, and list every archive and delta in the folder: each archive
# shipped whole with its size and SHA-256, and each delta, whose own header must say it rebuilds
# the listed size from a base of the listed size. It reports the program's version and signer,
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

usage() { echo "usage: check_patch.sh [--version A.B.C.D] PATCH.zip" >&2; exit 2; }
want_version=""
while [ $# -gt 0 ]; do
  case $1 in
    --version) [ $# -ge 2 ] || usage; want_version=$2; shift ;;
    --version=*) want_version=${1#--version=} ;;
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

problems=()
problem() { problems+=("$*"); echo "  problem: $*"; }
verdict() {
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ready to upload: $zip"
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
  local archives=0 deltas=0 bytes=0 name
  [ -f "$dir/$program" ] || problem "there is no $program"
  [ -f "$dir/NOTICES.txt" ] || problem "there is no NOTICES.txt"
  for name in "$dir"/*; do
    [ -f "$name" ] || continue
    case ${name,,} in
      *.xp3) archives=$((archives + 1)) ;;
      *.delta) deltas=$((deltas + 1)) ;;
      *) continue ;;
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
  if /usr/bin/python3 "$here/patch_zip.py" check "$dir" >"$work/listed" 2>"$work/problems"; then
    echo "  SHA256SUMS: every file matches"
    [ ! -s "$work/listed" ] || echo "  $(cat "$work/listed"); each matches its files"
  else
    while IFS= read -r name; do problem "$name"; done <"$work/problems"
  fi
}

check_program() {
  [ -f "$dir/$program" ] || return 0
  local version trust
  if ! version=$(program_version "$dir/$program" 2>/dev/null); then
    problem "the version of $program cannot be read"
    version=unknown
  fi
  read_signature "$dir/$program"
  case $signature in
    signed)
      trust="its certificate chain is not trusted on this machine, which may lack the issuer's root"
      [ "$trusted" = yes ] && trust="its certificate chain is trusted on this machine"
      echo "  program: $program $version, signed by $signer ($trust)" ;;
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

check_names
check_contents
check_program
verdict
