#!/usr/bin/env bash
# Assembles what a publisher uploads: a patch folder holding the shipped program with its
# NOTICES.txt, the archives and a SHA256SUMS covering all of them, and the zip of that folder
# beside it.
#
#   make_patch.sh PATCH_FOLDER ARCHIVE...
#
# PATCH_FOLDER must not exist yet; its name becomes the folder players see when they unpack
# PATCH_FOLDER.zip. The program comes from the release folder (build/release, or
# VELNARI_RELEASE), where the build left it signed or not, and it must still match that folder's
# own SHA256SUMS: the patch never ships a program the release step did not produce.
#
# The installer refuses to copy anything unless every archive beside it is listed, every listed
# archive is there and each one hashes as listed, so the script refuses what would fail there:
# names that do not end in .xp3, empty archives (the installer does not count them), two names
# that differ only in letter case, and names sha256sum would have to escape.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: make_patch.sh PATCH_FOLDER ARCHIVE..." >&2; exit 2; }
folder=$1
shift
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
release=${VELNARI_RELEASE:-$source_dir/build/release}
program=VelnariPatchSetup.exe

die() { echo "make_patch: $*" >&2; exit 1; }
[ -f "$release/$program" ] && [ -f "$release/SHA256SUMS" ] || die "no $program with SHA256SUMS in $release (bash scripts/build.sh)"
shipped="^[0-9a-f]{64} [ *]($program|NOTICES\.txt)\$"
(cd "$release" && [ -f NOTICES.txt ] && [ "$(grep -cE "$shipped" SHA256SUMS)" -eq 2 ] &&
    grep -E "$shipped" SHA256SUMS | sha256sum --check --strict --status) ||
    die "$release/$program and NOTICES.txt do not match its SHA256SUMS"
[ ! -e "$folder" ] || die "$folder already exists"
[ ! -e "$folder.zip" ] || die "$folder.zip already exists"

declare -A seen
for archive in "$@"; do
    name=$(basename -- "$archive")
    [ -f "$archive" ] || die "no archive at $archive"
    [[ "${name,,}" == *.xp3 ]] || die "$name is not an .xp3 archive"
    [ -s "$archive" ] || die "$name is empty"
    [[ "$name" != *$'\\'* && "$name" != *$'\n'* && "$name" != *$'\r'* ]] || die "$name holds a character sha256sum escapes"
    [ -z "${seen[${name,,}]:-}" ] || die "$name is given twice (letter case aside)"
    seen[${name,,}]=1
done

mkdir -p -- "$folder"
cp -- "$release/$program" "$release/NOTICES.txt" "$folder/"
for archive in "$@"; do cp -- "$archive" "$folder/"; done
names=("$program" NOTICES.txt)
for archive in "$@"; do names+=("$(basename -- "$archive")"); done
# Binary mode ("*name"), as on Windows: the installer reads both forms. Written last and then
# checked, so the list describes the files exactly as they lie in the folder.
(cd "$folder" && sha256sum -b -- "${names[@]}" > SHA256SUMS && sha256sum --check --strict --quiet SHA256SUMS)

# The zip holds the folder itself, so unpacking it gives one folder with everything beside the
# program; names are stored as UTF-8.
parent=$(cd "$(dirname -- "$folder")" && pwd)
base=$(basename -- "$folder")
(cd "$parent" && /usr/bin/python3 -m zipfile -c "$base.zip" "$base")
echo "patch: $folder (${#names[@]} files and SHA256SUMS) and $folder.zip"
