#!/usr/bin/env bash
# Assembles what a publisher uploads: a patch folder holding the shipped program with its
# NOTICES.txt, the archives and a SHA256SUMS covering all of them, and the zip of that folder
# beside it. The program is signed here, with the digest of SHA256SUMS sealed into it first, so
# its signature vouches for every file of the patch.
#
#   make_patch.sh [--unsigned] [--version A.B.C.D] [--from [LABEL=]OLD_FOLDER]... [--to LABEL]
#                 [--add FILE]... PATCH_FOLDER ARCHIVE...
#
#   --version A.B.C.D  refuse a program whose file version is another
#   --unsigned         ship the program without a signature (a patch that is not published)
#   --from LABEL=OLD_FOLDER
#                      the archives players of version LABEL have now (--from OLD_FOLDER: the
#                      folder's name is the label); may be given for several versions. Each
#                      archive that has one of the same name (letter case aside) in every such
#                      folder ships as deltas against them when they are smaller; one that is
#                      the same in all of them is left out (and listed)
#   --to LABEL         the version the patch brings (needed with --from; without, the program's
#                      version)
#   --add FILE         ship FILE too (a readme), listed in SHA256SUMS; the installer ignores it
#
# The signing certificate comes from the environment (VELNARI_SIGN_PFX and the others that
# signing.sh names); without it, only --unsigned makes a patch.
#
# PATCH_FOLDER must not exist yet; its name becomes the folder players see when they unpack
# PATCH_FOLDER.zip. The program comes from the release folder (build/release, or
# VELNARI_RELEASE), where the build left it unsigned, and it must still match that folder's own
# SHA256SUMS: the patch never ships a program the release step did not produce.
#
# The installer refuses to copy anything unless every archive beside it is listed, every listed
# archive is there and each one hashes as listed, so the script refuses what would fail there:
# names that do not end in .xp3, empty archives (the installer does not count them), two names
# that differ only in letter case, names Windows cannot create and names the installer refuses
# because they could stand for another file (windows_names.py).
#
# Folder and zip are made under a temporary name beside them and renamed only once the zip has
# been read back and checked against the list: an interrupted or failed run leaves nothing under
# the final names. The last line says what the patch holds; on a terminal each long step shows
# its progress on the way.
#
# PATCHLIST (patch_list.py) names the version the patch brings and, per archive, its size and
# SHA-256 and each base version's copy with the delta that rebuilds it. The installer rebuilds
# each delta's archive from the player's copy, which must be one of the listed copies, and
# judges every listed archive before it writes anything. An archive that some base lacks is new
# there and shipped whole; one that is the same in every base is listed as current, so a player
# whose copy is neither current nor a listed base is refused instead of getting a mixed game.
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
here=$(cd "$(dirname "$0")" && pwd)
source "$here/patch_checks.sh"
source "$here/signing.sh"
program=VelnariPatchSetup.exe

usage() {
  echo "usage: make_patch.sh [--unsigned] [--version A.B.C.D] [--from [LABEL=]OLD_FOLDER]... [--to LABEL] [--add FILE]... PATCH_FOLDER ARCHIVE..." >&2
  exit 2
}
die() { echo "make_patch: $*" >&2; exit 1; }
note() { echo "make_patch: $*" >&2; }
progress() { if [ -t 2 ]; then echo "make_patch: $*" >&2; fi; }

parse_arguments() {
  unsigned=0 want_version="" from_given=0 from_args=() to="" to_given=0 added=()
  while [ $# -gt 0 ]; do
    case $1 in
      --unsigned) unsigned=1 ;;
      --add) [ $# -ge 2 ] || usage; added+=("$2"); shift ;;
      --add=*) added+=("${1#--add=}") ;;
      --version) [ $# -ge 2 ] || usage; want_version=$2; shift ;;
      --version=*) want_version=${1#--version=} ;;
      --from) [ $# -ge 2 ] || usage; from_args+=("$2") from_given=1; shift ;;
      --from=*) from_args+=("${1#--from=}") from_given=1 ;;
      --to) [ $# -ge 2 ] || usage; to=$2 to_given=1; shift ;;
      --to=*) to=${1#--to=} to_given=1 ;;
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
  check_labels
}

check_labels() {
  local given label path problem i
  from_labels=() from_folders=()
  [ "$to_given" = 0 ] || [ -n "$to" ] || die "--to needs the label of the version the patch brings"
  if [ "$to_given" = 1 ]; then
    problem=$(label_problem "$to")
    [ -z "$problem" ] || die "--to $to: the label \"$to\" $problem"
  fi
  [ "$from_given" = 0 ] || [ "$to_given" = 1 ] || die "--from needs --to, the label of the version the patch brings (say --to 1.3)"
  for given in ${from_args[@]+"${from_args[@]}"}; do
    [ -n "$given" ] || die "--from needs the folder holding the archives players have now"
    split_from "$given"
    label=$from_label path=$from_path
    problem=$(label_problem "$label")
    if [ "$from_named" = 1 ]; then
      [ -n "$path" ] || die "--from $given needs the folder holding the archives players of $label have now"
      [ -z "$problem" ] || die "--from $given: the label \"$label\" $problem"
    else
      [ -z "$problem" ] || die "--from $given: the folder's name \"$label\" is no version label (it $problem); name the version: --from LABEL=$given"
    fi
    # Labels become part of delta file names, which Windows compares letter case aside:
    # 1.1a and 1.1A would unpack as one file.
    for i in ${from_labels[@]+"${!from_labels[@]}"}; do
      [ "${from_labels[$i],,}" != "${label,,}" ] || die "--from: the label $label is given twice (${from_folders[$i]} and $path), letter case aside"
    done
    [ "${label,,}" != "${to,,}" ] || die "--from $given: $label is the version the patch brings (--to $to); a base is an older version"
    from_labels+=("$label") from_folders+=("$path")
  done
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
  local carries
  carries=$(/usr/bin/python3 "$here/patch_seal.py" info "$release/$program" 2>&1) || die "$carries"
  case $carries in
    "unsigned none") ;;
    signed*) die "$release/$program is signed already; make_patch.sh signs the program itself, with the patch's digest in it: build again (bash scripts/build.sh)" ;;
    *) die "$release/$program carries data after its image; build again (bash scripts/build.sh)" ;;
  esac
  [ -z "$want_version" ] || [ "$version" = "$want_version" ] ||
    die "$release/$program is version $version, not $want_version (VELNARI_VERSION=$want_version bash scripts/build.sh)"
  sign=0
  if [ "$unsigned" = 1 ]; then
    [ -z "${VELNARI_SIGN_PFX:-}" ] || note "--unsigned: $program is not signed, though VELNARI_SIGN_PFX is set"
  elif [ -n "${VELNARI_SIGN_PFX:-}" ]; then
    local why trial
    why=$(signing_ready "$(cd "$here/../.." && pwd)") || die "$why"
    # A wrong password or certificate, or a timestamp server that does not answer, is found
    # now, not after every archive has been hashed.
    trial=$(mktemp -d)
    cp -- "$release/$program" "$trial/trial.exe"
    if ! why=$(sign_file "$trial/trial.exe" "$trial" stamp); then
      rm -rf -- "$trial"
      die "signing $program with $VELNARI_SIGN_PFX failed: $why"
    fi
    rm -rf -- "$trial"
    sign=1
  else
    die "$program is not signed: set VELNARI_SIGN_PFX to sign it (README, \"Shipping a patch\"), or give --unsigned for a patch you will not publish"
  fi
}

# A readme or the like beside the installer: any name Windows can create that is not one of the
# patch's own files, nor an archive or delta, which the installer would take for part of it.
check_added() {
  local file name problem
  added_names=()
  for file in ${added[@]+"${added[@]}"}; do
    name=$(basename -- "$file")
    [ ! -d "$file" ] || die "--add $file is a folder; name the files in it"
    [ -f "$file" ] || die "--add: there is no file at $file"
    problem=$(windows_name_problem "$name")
    [ -z "$problem" ] || die "--add: the name \"$name\" $problem; Windows cannot unpack it"
    case ${name,,} in
      *.xp3 | *.delta) die "--add $name: an .xp3 or .delta file is part of the patch itself; name archives after PATCH_FOLDER" ;;
    esac
    added_names+=("$name")
  done
  local clash
  clash=$(/usr/bin/python3 -c 'import sys
reserved = {n.upper() for n in ("VelnariPatchSetup.exe", "NOTICES.txt", "SHA256SUMS", "SHA256SUMS.txt", "PATCHLIST")}
seen = set()
for n in sys.argv[1:]:
    if n.upper() in reserved: print(n + " is a name of the patch itself"); break
    if n.upper() in seen: print(n + " is given twice (letter case aside)"); break
    seen.add(n.upper())' ${added_names[@]+"${added_names[@]}"})
  [ -z "$clash" ] || die "--add: $clash"
}

check_archives() {
  local archive name problem clash
  names=()
  for archive in "${archives[@]}"; do
    name=$(basename -- "$archive")
    [ ! -d "$archive" ] || die "$archive is a folder; name the archives in it"
    [ -f "$archive" ] || die "no archive at $archive"
    [[ "${name,,}" == *.xp3 ]] || die "$name is not an .xp3 archive"
    problem=$(windows_name_problem "$name" file)
    [ -z "$problem" ] || die "the archive name \"$name\" $problem; the installer would refuse it"
    [ -s "$archive" ] || die "$name is empty"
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

# hdiffz in stream mode (-s-64) keeps about a quarter of the old archive's size in memory (117 MB
# for a 437 MB archive) and makes the same delta from the same pair every time; by default it
# also rebuilds the new archive from the delta it wrote and compares, before it says ok.
#
# Compressed with zlib or not: the archives' entries are zlib streams already, so what a delta
# adds (the changed and inserted entries) barely compresses, and hdiffz stores any part of the
# delta that zlib does not shrink as it is. Measured on XP3-like pairs of zlib-compressed entries,
# 7 % of them edited, 3 % removed and 3 % inserted, the index rewritten at the end:
#   437 MB, edited entries all new      33433899 bytes plain, 33433907 with zlib (its name)
#   314 MB, 60 bytes edited per entry   15028960 plain, 15028788 with zlib
#   330 MB, as above, 30 % stored raw   11317813 plain, 10661932 with zlib (6 % less)
# Making a delta took 2.2 to 4.4 s and 95 to 117 MB either way; rebuilding the archive into a
# file from it with HDiffPatch's patch side took 0.09 to 0.12 s and 3.5 MB either way, so the
# inflate costs nothing that shows. zlib, then: a few bytes at worst, and less to download
# wherever an archive holds anything stored uncompressed.
hdiffz_options=(-s-64 -c-zlib)

check_old_folders() {
  [ "$from_given" = 0 ] && return 0
  local from
  for from in "${from_folders[@]}"; do
    [ -e "$from" ] || die "there is no old version at $from (--from names the folder holding the archives players have now)"
    [ -d "$from" ] || die "$from is not a folder (--from names the folder holding the archives players have now)"
  done
  hdiffz=${VELNARI_HDIFFZ:-$(cd "$here/../.." && pwd)/build/tools/hdiffz}
  [ -x "$hdiffz" ] || die "no hdiffz at $hdiffz to make deltas with (bash scripts/build.sh)"
}

# What becomes of each archive (patch_plan.py): whole, rebuilt from deltas, or listed as current
# and left out. Comparing comes first, so a patch with nothing to ship is refused before anything
# is made; the deltas to make are the lines it prints.
plan_archives() {
  local i bases=() given=()
  target=${to:-$version}
  plan=$(mktemp)
  trap 'rm -f -- "$plan"' EXIT
  for i in ${from_labels[@]+"${!from_labels[@]}"}; do bases+=(--base "${from_labels[$i]}" "${from_folders[$i]}"); done
  for i in "${!archives[@]}"; do given+=("${names[$i]}" "${archives[$i]}"); done
  to_make=$(/usr/bin/python3 "$here/patch_plan.py" plan "$plan" "$target" ${bases[@]+"${bases[@]}"} -- "${given[@]}") || exit 1
  note_not_given
}

# The installer leaves the game's other archives alone: say which, per base folder, in case one
# was forgotten.
note_not_given() {
  local from list count
  for from in ${from_folders[@]+"${from_folders[@]}"}; do
    list=$(TOOLS=$here /usr/bin/python3 - "$from" "${names[@]}" <<'PY'
import os, sys
sys.path.insert(0, os.environ["TOOLS"])
from windows_names import key
folder, names = sys.argv[1], sys.argv[2:]
given = {key(n) for n in names}
seen, left = set(), []
for entry in sorted(os.listdir(folder)):
    if entry.lower().endswith(".xp3") and os.path.isfile(os.path.join(folder, entry)) and key(entry) not in given | seen:
        seen.add(key(entry))
        left.append(entry)
if left:
    print("%d %s" % (len(left), ", ".join(left)))
PY
    )
    [ -n "$list" ] || continue
    count=${list%% *} list=${list#* }
    note "$from also holds $list, which $([ "$count" -eq 1 ] && echo "is" || echo "are") not given: the patch leaves players' $([ "$count" -eq 1 ] && echo "copy" || echo "copies") as $([ "$count" -eq 1 ] && echo "it is" || echo "they are")"
  done
}

note_leftovers() {
  local left
  for left in "$parent/.$base.part-"*; do
    [ -e "$left" ] || continue
    echo "make_patch: $left is left from an interrupted run ($(human_size "$(du -sb -- "$left" | cut -f1)")); delete it" >&2
  done
  return 0
}

start_stage() {
  mkdir -p -- "$parent"
  stage=$(mktemp -d -- "$parent/.$base.part-XXXXXX")
  published=""
  trap 'rm -rf -- "$stage" "$plan"; [ -z "$published" ] || rm -rf -- "$published"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  mkdir -- "$stage/$base"
}

copy_files() { # into the staged folder: the notices, each archive or its deltas, and the added files
  local i archive name kind index label copy delta
  cp -- "$release/NOTICES.txt" "$stage/$base/"
  for i in ${added[@]+"${!added[@]}"}; do cp -- "${added[$i]}" "$stage/$base/${added_names[$i]}"; done
  # Deltas first: an archive one of whose deltas is no smaller than itself ships whole instead.
  local -A whole=() deltas_of=()
  shipped=() total=0 delta_count=0 rebuilt_count=0 whole_count=0 current_count=0
  while IFS=$'\t' read -r kind index label copy delta; do
    case $kind in
      whole) whole[$index]=1 ;;
      delta)
        [ -z "${whole[$index]:-}" ] || continue
        if make_delta "$label" "$copy" "$delta" "$index"; then
          deltas_of[$index]+="$delta"$'\n'
        else
          whole[$index]=1
        fi ;;
    esac
  done <<<"$to_make"
  for i in "${!archives[@]}"; do
    archive=${archives[$i]} name=${names[$i]}
    if [ -n "${whole[$i]:-}" ]; then
      while IFS= read -r delta; do [ -z "$delta" ] || rm -f -- "$stage/$base/$delta"; done <<<"${deltas_of[$i]:-}"
      progress "copying $((i + 1))/${#archives[@]} $name"
      cp --reflink=auto -- "$archive" "$stage/$base/$name"
      shipped+=("$name") whole_count=$((whole_count + 1))
      total=$((total + $(stat -c %s -- "$stage/$base/$name")))
    elif [ -n "${deltas_of[$i]:-}" ]; then
      rebuilt_count=$((rebuilt_count + 1))
      while IFS= read -r delta; do
        [ -n "$delta" ] || continue
        shipped+=("$delta") delta_count=$((delta_count + 1))
        total=$((total + $(stat -c %s -- "$stage/$base/$delta")))
      done <<<"${deltas_of[$i]}"
    else
      current_count=$((current_count + 1))
    fi
  done
}

make_delta() { # label base-copy delta-name index: the delta, or fails when it is no smaller than the archive
  local label=$1 copy=$2 delta="$stage/$base/$3" i=$4 size new_size from=""
  local name=${names[$i]}
  [ "${#from_labels[@]}" -le 1 ] || from=" from $label"
  progress "making delta $((i + 1))/${#archives[@]} $name$from"
  # Absolute paths: hdiffz would take a name starting with "-" for an option.
  if ! "$hdiffz" "${hdiffz_options[@]}" "$(realpath -s -- "$copy")" "$(realpath -s -- "${archives[$i]}")" \
      "$delta" >"$stage/hdiffz.log" 2>&1; then
    die "hdiffz could not make the delta of $name$from: $(grep -v '^ *$' "$stage/hdiffz.log" | tail -n 1)"
  fi
  size=$(stat -c %s -- "$delta") new_size=$(stat -c %s -- "${archives[$i]}")
  if [ "$size" -ge "$new_size" ]; then
    note "$name's delta$from ($(human_size "$size")) is no smaller than the archive ($(human_size "$new_size")); shipped whole"
    rm -f -- "$delta"
    return 1
  fi
}

# The one place that writes SHA256SUMS: from the files as they lie in the folder, and then for
# PATCHLIST, which is made from it. Binary mode ("*name"), as on Windows: the installer reads
# both forms.
write_sums() { # folder name...
  : >"$1/SHA256SUMS"
  add_sums "$@"
}

add_sums() { # folder name...: their lines after those already there
  local dir=$1 i=0 name
  shift
  for name; do
    i=$((i + 1))
    progress "hashing $i/$# $name"
    (cd "$dir" && sha256sum -b -- "$name") >>"$dir/SHA256SUMS"
  done
}

# The program last: its seal holds the digest of SHA256SUMS as it is now, every file but the
# program's own line, and its signature covers the seal. The program's line then ends the list.
sign_program() {
  local exe="$stage/$base/$program" digest carries
  cp -- "$release/$program" "$exe"
  if [ "$sign" = 1 ]; then
    digest=$(/usr/bin/python3 "$here/patch_seal.py" digest "$stage/$base/SHA256SUMS")
    /usr/bin/python3 "$here/patch_seal.py" seal "$exe" "$digest" || die "could not seal $program"
    progress "signing $program"
    sign_file "$exe" "$stage" stamp >"$stage/why" || die "signing $program failed: $(cat "$stage/why")"
    read_signature "$exe"
    [ "$signature" = signed ] || die "osslsigncode signed $program, but the signature does not verify"
    carries=$(/usr/bin/python3 "$here/patch_seal.py" info "$exe")
    [ "$carries" = "signed sealed $digest" ] || die "the signed $program does not carry the patch's digest ($carries)"
    [ "$timestamp" = yes ] || note "the signature has no timestamp (VELNARI_SIGN_TIMESTAMP): Windows stops accepting it when the certificate expires${expires:+ ($expires)}"
  else
    signature=unsigned signer=""
  fi
  add_sums "$stage/$base" "$program"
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
  local signed="not signed" count size zip_size more="" what
  if [ "$signature" = signed ]; then
    signed="signed by $signer"
    [ "$timestamp" != yes ] || signed+=" and timestamped"
  fi
  count="$((whole_count + rebuilt_count)) archive$([ $((whole_count + rebuilt_count)) -eq 1 ] || echo s)"
  zip_size=$(human_size "$(stat -c %s -- "$folder.zip")")
  size=$(human_size "$total")
  if [ "$from_given" = 1 ]; then
    what="updates $(printf '%s, ' "${from_labels[@]}")" what="${what%, } to $target"
    case $rebuilt_count in
      0) count+=" (none as a delta" ;;
      1) count+=" (1 as a delta" ;;
      *) count+=" ($rebuilt_count as deltas" ;;
    esac
    [ "$delta_count" = "$rebuilt_count" ] || count+=", $delta_count delta files"
    count+=")"
    [ "$current_count" = 0 ] || count+=" and $current_count unchanged, listed"
    # Players download the zip, program and all.
    size="$zip_size to download"
  else
    what="a full patch to $target"
  fi
  if [ ${#added_names[@]} -gt 0 ]; then
    more=$(printf '%s, ' "${added_names[@]}")
    more=", and ${more%, }"
  fi
  echo "patch: $folder.zip ($zip_size) and its folder: $program $version, $signed, $what: $count ($size)$more"
}

parse_arguments "$@"
check_folder_name
check_release
check_archives
check_added
check_old_folders
plan_archives
note_leftovers
start_stage
copy_files
write_sums "$stage/$base" NOTICES.txt ${shipped[@]+"${shipped[@]}"} ${added_names[@]+"${added_names[@]}"}
/usr/bin/python3 "$here/patch_plan.py" write "$plan" "$stage/$base" || exit 1
add_sums "$stage/$base" PATCHLIST
listed=("$program" NOTICES.txt ${shipped[@]+"${shipped[@]}"} ${added_names[@]+"${added_names[@]}"} PATCHLIST)
sign_program
make_zip "${listed[@]}"
publish
summary
