#!/usr/bin/env bash
# Assembles what a publisher uploads: a patch folder holding the shipped program with its
# NOTICES.txt, the archives and a SHA256SUMS covering all of them, and the zip of that folder
# beside it.
#
#   make_patch.sh [--unsigned] [--version A.B.C.D] PATCH_FOLDER ARCHIVE...
#
#   --version A.B.C.D  refuse a program whose file version is another
#   --unsigned         accept a program without a signature (a patch that is not published)
#
# PATCH_FOLDER must not exist yet; its name becomes the folder players see when they unpack
# PATCH_FOLDER.zip. The program comes from the release folder (build/release, or
# VELNARI_RELEASE), where the build left it signed or not, and it must still match that folder's
# own SHA256SUMS: the patch never ships a program the release step did not produce.
#
# The installer refuses to copy anything unless every archive beside it is listed, every listed
# archive is there and each one hashes as listed, so the script refuses what would fail there:
# names that do not end in .xp3, empty archives (the installer does not count them), two names
# that differ only in letter case, and names Windows cannot create.
#
# Folder and zip are made under a temporary name beside them and renamed only once the zip has
# been read back and checked against the list: an interrupted or failed run leaves nothing under
# the final names. The last line says what the patch holds; on a terminal each long step shows
# its progress on the way.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/patch_checks.sh"
program=VelnariPatchSetup.exe

usage() {
  echo "usage: make_patch.sh [--unsigned] [--version A.B.C.D] PATCH_FOLDER ARCHIVE..." >&2
  exit 2
}
die() { echo "make_patch: $*" >&2; exit 1; }
progress() { if [ -t 2 ]; then echo "make_patch: $*" >&2; fi; }

parse_arguments() {
  unsigned=0 want_version=""
  while [ $# -gt 0 ]; do
    case $1 in
      --unsigned) unsigned=1 ;;
      --version) [ $# -ge 2 ] || usage; want_version=$2; shift ;;
      --version=*) want_version=${1#--version=} ;;
      --) shift; break ;;
      -*) echo "make_patch: unknown option $1" >&2; usage ;;
      *) break ;;
    esac
    shift
  done
  [ $# -ge 2 ] && [ -n "$1" ] || usage
  # "out/Velnari Patch 1.3/" names the same folder as "out/Velnari Patch 1.3": its zip is
  # "out/Velnari Patch 1.3.zip" either way.
  folder=$(realpath -ms -- "$1")
  shift
  archives=("$@")
  parent=$(dirname -- "$folder")
  base=$(basename -- "$folder")
  if [ -n "$want_version" ]; then
    canonical=$(canonical_version "$want_version") || die "--version $want_version is not four numbers a.b.c.d of at most 65535 each"
    want_version=$canonical
  fi
}

check_folder_name() {
  local problem
  [ "$folder" != / ] || die "name the new patch folder, not /"
  problem=$(windows_name_problem "$base")
  [ -z "$problem" ] || die "the folder name \"$base\" $problem; Windows cannot unpack it"
  [ ! -e "$folder" ] && [ ! -L "$folder" ] || die "$folder already exists"
  [ ! -e "$folder.zip" ] && [ ! -L "$folder.zip" ] || die "$folder.zip already exists"
}

check_release() {
  release=${VELNARI_RELEASE:-$(cd "$here/../.." && pwd)/build/release}
  [ -f "$release/$program" ] && [ -f "$release/SHA256SUMS" ] ||
    die "no $program with SHA256SUMS in $release (bash scripts/build.sh)"
  local shipped="^[0-9a-f]{64} [ *]($program|NOTICES\.txt)\$"
  (cd "$release" && [ -f NOTICES.txt ] && [ "$(grep -cE "$shipped" SHA256SUMS)" -eq 2 ] &&
    grep -E "$shipped" SHA256SUMS | sha256sum --check --strict --status) ||
    die "$release/$program and NOTICES.txt do not match its SHA256SUMS"
  command -v osslsigncode >/dev/null || die "osslsigncode is missing (bash scripts/setup.sh)"
  version=$(program_version "$release/$program") || die "cannot read the version of $release/$program"
  read_signature "$release/$program"
  case $signature in
    broken) die "the signature of $release/$program does not match its bytes; build again" ;;
    unsigned) [ "$unsigned" = 1 ] ||
      die "$release/$program is not signed: build with VELNARI_SIGN_PFX (README, \"Shipping a patch\"), or give --unsigned for a patch you will not publish" ;;
  esac
  [ -z "$want_version" ] || [ "$version" = "$want_version" ] ||
    die "$release/$program is version $version, not $want_version (VELNARI_VERSION=$want_version bash scripts/build.sh)"
}

check_archives() {
  local archive name problem clash
  total=0
  names=()
  for archive in "${archives[@]}"; do
    name=$(basename -- "$archive")
    [ -f "$archive" ] || die "no archive at $archive"
    [[ "${name,,}" == *.xp3 ]] || die "$name is not an .xp3 archive"
    problem=$(windows_name_problem "$name")
    [ -z "$problem" ] || die "the archive name \"$name\" $problem; Windows cannot unpack it"
    [ -s "$archive" ] || die "$name is empty"
    total=$((total + $(stat -c %s -- "$archive")))
    names+=("$name")
  done
  # Windows compares names without letter case, in every alphabet.
  clash=$(/usr/bin/python3 -c 'import sys
seen = {}
for n in sys.argv[1:]:
    if n.upper() in seen: print(n); break
    seen[n.upper()] = n' "${names[@]}")
  [ -z "$clash" ] || die "$clash is given twice (letter case aside)"
}

note_leftovers() {
  local left
  for left in "$parent/.$base.part-"*; do
    [ -e "$left" ] && echo "make_patch: $left is left from an interrupted run; delete it" >&2
  done
  return 0
}

start_stage() {
  mkdir -p -- "$parent"
  stage=$(mktemp -d -- "$parent/.$base.part-XXXXXX")
  published=""
  trap 'rm -rf -- "$stage"; [ -z "$published" ] || rm -rf -- "$published"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  mkdir -- "$stage/$base"
}

copy_files() { # into the staged folder: the program, its notices and the archives
  local i=0 archive
  cp -- "$release/$program" "$release/NOTICES.txt" "$stage/$base/"
  for archive in "${archives[@]}"; do
    i=$((i + 1))
    progress "copying $i/${#archives[@]} $(basename -- "$archive")"
    cp --reflink=auto -- "$archive" "$stage/$base/"
  done
}

# The one place that writes SHA256SUMS: from the files as they lie in the folder. Binary mode
# ("*name"), as on Windows: the installer reads both forms.
write_sums() { # folder name...
  local dir=$1 i=0 name
  shift
  : >"$dir/SHA256SUMS"
  for name; do
    i=$((i + 1))
    progress "hashing $i/$# $name"
    (cd "$dir" && sha256sum -b -- "$name") >>"$dir/SHA256SUMS"
  done
}

# The zip holds the folder itself, so unpacking it gives one folder with everything beside the
# program. It is read back before it counts: its listing and every file against SHA256SUMS.
make_zip() { # names...
  progress "zipping into $base.zip"
  /usr/bin/python3 "$here/patch_zip.py" make "$stage/$base.zip" "$stage/$base" "$@" SHA256SUMS
  progress "reading $base.zip back"
  /usr/bin/python3 "$here/patch_zip.py" verify "$stage/$base.zip" "$base" "$stage/$base/SHA256SUMS" ||
    die "the zip read back does not match the folder; nothing was kept"
}

publish() { # renames folder and zip to their final names, never over anything there
  put_in_place "$stage/$base" "$folder"
  published=$folder
  put_in_place "$stage/$base.zip" "$folder.zip"
  published=""
}

put_in_place() { # from to
  # mv -n never replaces; whatever it could not move is still at its old name.
  mv -n -T -- "$1" "$2" 2>/dev/null || true
  [ ! -e "$1" ] || die "could not rename the finished $(basename -- "$2") into place (did $2 appear meanwhile?)"
}

summary() { # the one line that says what was made
  local signed="not signed" count="${#archives[@]} archives"
  [ "$signature" = signed ] && signed="signed by $signer"
  [ "${#archives[@]}" -eq 1 ] && count="1 archive"
  echo "patch: $folder.zip ($(human_size "$(stat -c %s -- "$folder.zip")")) and its folder: $program $version, $signed, $count ($(human_size "$total"))"
}

parse_arguments "$@"
check_folder_name
check_release
check_archives
note_leftovers
start_stage
copy_files
write_sums "$stage/$base" "$program" NOTICES.txt "${names[@]}"
make_zip "$program" NOTICES.txt "${names[@]}"
publish
summary
