#!/usr/bin/env bash
# The publisher's tools. make_patch.sh: the patch folder holds the release program, signed with
# the seal of its SHA256SUMS, the archives, the files --add names and a SHA256SUMS covering
# exactly them, zipped as one folder, with one summary line naming the program's version and
# signer; everything the installer or Windows would refuse, an unsigned patch not asked for and
# a wrong version are refused first with a message naming them, and neither a refusal nor a
# failed or interrupted run leaves anything under the final names (a killed run's folder is
# named with its size). Every patch has a PATCHLIST (format 2) naming the version it brings.
# With --from (one or several labelled versions, and --to), a changed archive is shipped as a
# delta per distinct old copy (versions with the same copy share one), an archive unchanged in
# every version is listed and left out, a new one (lacking in some version) or one whose delta
# is no smaller is shipped whole, old archives not given are named, PATCHLIST says so line by
# line, the summary says which versions the patch updates, and the download figure is the zip's;
# bad, repeated or missing labels are refused. check_patch.sh: a good zip is ready to upload; a
# damaged zip, a wrong SHA256SUMS or PATCHLIST (format 2 or 1), an unsigned program, a seal that
# does not match SHA256SUMS or is missing, and a certificate Windows does not trust (unless
# --allow-untrusted) are not; a signature without a timestamp is a warning; with --from it
# proves each version's lines and deltas on that version's folder. Both hold names to the installer's rules: no letter
# with case outside ASCII, no 8.3 short-name form, no device name.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
tools="$source_dir/tools/release"
make_patch="$tools/make_patch.sh"
check_patch="$tools/check_patch.sh"
source "$source_dir/tests/harness/signing.sh"
work=$(mktemp -d)
trap 'stop_timestamp_server; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(source "$tools/patch_checks.sh" && canonical_version "$VELNARI_VERSION")
other_version=9.8.7.6
[ "$version" != "$other_version" ] || other_version=9.8.7.5

# The release folder as the build's release step makes it, and throw-away certificates for
# make_patch.sh to sign with: S signs with the self-signed one, U asks for nothing.
make_certificates "$work"
password=$SIGN_PASSWORD
bash "$tools/make_release.sh" "$VELNARI_WIN32/VelnariPatchSetup.exe" "$work/release" >/dev/null
S="VELNARI_SIGN_PFX=$work/signer.pfx VELNARI_SIGN_PASSWORD=$password"
U="-u VELNARI_SIGN_PFX"
# release signing options make_patch.sh args...
patch_with() {
    local release=$1 signing=$2
    shift 2
    # shellcheck disable=SC2086  # the signing settings are words
    env $signing VELNARI_RELEASE="$release" bash "$make_patch" "$@"
}
R=$work/release

echo "== the publisher's name rules: the installer's letter-case ranges, and a table of names"
diff <(grep -oE '\{0x[0-9A-F]+, 0x[0-9A-F]+\}' "$source_dir/patch/file_names.cpp" | tr -d '{}') \
    <(grep -oE '\(0x[0-9A-F]+, 0x[0-9A-F]+\)' "$tools/windows_names.py" | tr -d '()') >/dev/null ||
    fail "tools/release/windows_names.py and patch/file_names.cpp hold other letter-case ranges"
long_name="$(printf 'a%.0s' $(seq 246)).xp3"
while IFS='|' read -r kind name want; do
    got=$(/usr/bin/python3 "$tools/windows_names.py" "$kind" "$name")
    case $want in
        "") [ -z "$got" ] || fail "$kind \"$name\" is refused: $got" ;;
        *) [[ $got == "$want"* ]] || fail "$kind \"$name\": \"$got\", not \"$want\"" ;;
    esac
done <<NAMES
file|data.xp3|
file|Patch2.XP3|
file|补丁 一.xp3|
file|data~old.xp3|
file|COM10.xp3|
file|console.xp3|
file|dätä.xp3|holds ä, a letter with case outside ASCII
file|DÄTÄ.XP3|holds Ä, a letter with case outside ASCII
file|ſave.xp3|holds ſ, a letter with case outside ASCII
file|ｄata.xp3|holds ｄ, a letter with case outside ASCII
file|DATA~1.XP3|has the form of a Windows short name
file|data~12.xp3.delta|has the form of a Windows short name
file|nul .xp3|is the Windows device name nul
file|Aux.tar.xp3|is the Windows device name Aux
file|COM0.xp3|is the Windows device name COM0
file|lpt0|is the Windows device name lpt0
file|COM¹.xp3|is the Windows device name COM¹
file|com².delta|is the Windows device name com²
file|LPT³.xp3|is the Windows device name LPT³
file|CONIN\$.xp3|is the Windows device name CONIN\$
file|conout\$|is the Windows device name conout\$
file|a?.xp3|holds one of the characters
file|a.xp3.|ends in a dot or a space
file|$long_name|is longer than 249 UTF-16 units
create|Velnari Patch ä~1|
create|nul .zip|is the Windows device name nul
NAMES

mkdir "$work/in" "$work/out"
head -c 300000 /dev/urandom > "$work/in/data.xp3"
head -c 1000 /dev/urandom > "$work/in/补丁.XP3"
in=$work/in
out=$work/out

nothing_left() { # folder why: neither the folder, nor its zip, nor a half-made copy of them
    local base entry left=""
    base=$(basename "$1")
    while IFS= read -r entry; do
        case $entry in "$base" | "$base.zip" | ".$base.part-"*) left+="$entry " ;; esac
    done < <(ls -A "$(dirname "$1")")
    [ -z "$left" ] || fail "$2: left $left"
}

echo "== a signed patch: the folder, its zip and one line saying what they hold"
printf 'Read me first.\r\n' >"$in/Read me.txt"
patch_with "$R" "$S" --version "$VELNARI_VERSION" --add "$in/Read me.txt" "$out/Velnari Patch 1.2" \
    "$in/data.xp3" "$in/补丁.XP3" >"$work/stdout" 2>"$work/stderr" || { cat "$work/stderr"; fail "signed patch refused"; }
cat "$work/stdout"
# A note of the missing timestamp only.
[ "$(cat "$work/stderr")" = "make_patch: the signature has no timestamp (VELNARI_SIGN_TIMESTAMP): Windows stops accepting it when the certificate expires ($(openssl x509 -in "$work/signer.pem" -noout -enddate | sed 's/^notAfter=//'))" ] ||
    { cat "$work/stderr"; fail "output beside the summary when not on a terminal"; }
[ "$(wc -l <"$work/stdout")" -eq 1 ] || fail "more than one line of output"
summary=$(cat "$work/stdout")
for want in "Velnari Patch 1.2.zip" "VelnariPatchSetup.exe $version" "signed by Velnari test signer, a full patch to $version: 2 archives (293.9 KiB), and Read me.txt"; do
    grep -qF -- "$want" <<<"$summary" || fail "the summary lacks \"$want\""
done
(
    cd "$out/Velnari Patch 1.2"
    [ "$(ls -A | sort | tr '\n' '/')" = "NOTICES.txt/PATCHLIST/Read me.txt/SHA256SUMS/VelnariPatchSetup.exe/data.xp3/补丁.XP3/" ] || { ls -A; exit 1; }
    cmp NOTICES.txt "$work/release/NOTICES.txt"
    cmp "Read me.txt" "$in/Read me.txt"
    sha256sum --check --strict --quiet SHA256SUMS
    [ "$(wc -l <SHA256SUMS)" -eq 6 ]
    # A full patch lists its archives too, whole, under the version it brings.
    printf 'velnari-patch 2\ntarget\t%s\narchive\tdata.xp3\t300000\t%s\twhole\narchive\t补丁.XP3\t1000\t%s\twhole\n' "$version" \
        "$(sha256sum <"$in/data.xp3" | cut -c1-64)" "$(sha256sum <"$in/补丁.XP3" | cut -c1-64)" | cmp - PATCHLIST || { cat -A PATCHLIST; exit 1; }
    grep -qE '^[0-9a-f]{64} \*补丁\.XP3$' SHA256SUMS
    # The program's line comes last: the seal holds the digest of the lines before it.
    tail -n 1 SHA256SUMS | grep -qE '^[0-9a-f]{64} \*VelnariPatchSetup\.exe$'
    [ "$(/usr/bin/python3 "$tools/patch_seal.py" info VelnariPatchSetup.exe)" = "signed sealed $(head -n 5 SHA256SUMS | sha256sum | cut -c1-64)" ]
) || fail "the patch folder is not as shipped"
mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$out/Velnari Patch 1.2.zip")
diff -r "$out/Velnari Patch 1.2" "$work/unpacked/Velnari Patch 1.2" || fail "the zip does not unpack to the folder"
[ -z "$(ls -A "$out" | grep -v '^Velnari Patch 1.2\(\.zip\)\?$')" ] || fail "left beside the patch: $(ls -A "$out")"

echo "== an unsigned patch, when asked for: the release program as it is, without a seal"
patch_with "$R" "$U" --unsigned "$out/unsigned" "$in/data.xp3" >"$work/stdout" 2>&1 ||
    { cat "$work/stdout"; fail "--unsigned refused"; }
cat "$work/stdout"
grep -qF "VelnariPatchSetup.exe $version, not signed, a full patch to $version: 1 archive (293.0 KiB)" "$work/stdout" || fail "the summary does not say not signed"
cmp "$out/unsigned/VelnariPatchSetup.exe" "$work/release/VelnariPatchSetup.exe" || fail "the unsigned program is not the release program"
patch_with "$R" "$S" --unsigned "$out/unsigned-too" "$in/data.xp3" >"$work/stdout" 2>&1 || fail "--unsigned with the signing settings refused"
grep -qF "make_patch: --unsigned: VelnariPatchSetup.exe is not signed, though VELNARI_SIGN_PFX is set" "$work/stdout" ||
    { cat "$work/stdout"; fail "no note that --unsigned wins over the settings"; }

echo "== a trailing slash names the same folder and zip"
patch_with "$R" "$U" --unsigned "$out/Velnari Patch 1.3/" "$in/data.xp3" >/dev/null
[ -f "$out/Velnari Patch 1.3.zip" ] && [ ! -e "$out/Velnari Patch 1.3/.zip" ] || fail "the zip went inside the folder"
cp "$out/Velnari Patch 1.3.zip" "$work/zip-before"
rm -r "$out/Velnari Patch 1.3"
patch_with "$R" "$U" --unsigned "$out/Velnari Patch 1.3/" "$in/补丁.XP3" 2>"$work/stderr" &&
    fail "an existing zip was replaced"
grep -qF "Velnari Patch 1.3.zip already exists" "$work/stderr" || fail "wrong message: $(cat "$work/stderr")"
cmp "$out/Velnari Patch 1.3.zip" "$work/zip-before" || fail "the existing zip changed"
[ ! -e "$out/Velnari Patch 1.3" ] || fail "a folder was made beside the existing zip"

echo "== a patch from an old version: deltas where they are smaller, unchanged archives listed and left out"
# Archives as the game's are: entries compressed one by one with zlib. The new data.xp3 has one
# entry edited and one inserted; 补丁.XP3 is the old 补丁.xp3 byte for byte; extra.xp3 is new
# in this version; noise.xp3 is random both times, so its delta cannot be smaller.
mkdir "$work/old" "$work/new"
old=$work/old new=$work/new
/usr/bin/python3 - "$old" "$new" <<'PY'
import os, sys, zlib
old, new = sys.argv[1:]
def entry(i, mark=b""):
    return zlib.compress(b"entry %d " % i * 300 + mark + os.urandom(3000), 6)
entries = [entry(i) for i in range(40)]
open(old + "/Data.xp3", "wb").write(b"".join(entries))
entries[10] = entry(10, b"edited")
entries.insert(25, entry(99))
open(new + "/data.xp3", "wb").write(b"".join(entries))
same = b"".join(entry(i) for i in range(8))
open(old + "/补丁.xp3", "wb").write(same)
open(new + "/补丁.XP3", "wb").write(same)
open(new + "/extra.xp3", "wb").write(b"".join(entry(i) for i in range(5)))
open(old + "/noise.xp3", "wb").write(os.urandom(20000))
open(old + "/bgm.xp3", "wb").write(os.urandom(1000))
open(new + "/noise.xp3", "wb").write(os.urandom(20000))
PY
delta_patch="$out/Velnari Patch D"
patch_with "$R" "$S" --from "$old" --to 1.3 "$delta_patch" \
    "$new/data.xp3" "$new/补丁.XP3" "$new/extra.xp3" "$new/noise.xp3" >"$work/stdout" 2>"$work/stderr" ||
    { cat "$work/stderr"; fail "a patch from an old version refused"; }
cat "$work/stdout" "$work/stderr"
cat >"$work/want-notes" <<NOTES
make_patch: 补丁.XP3 is unchanged; left out of the download, listed in PATCHLIST as current
make_patch: extra.xp3 has no old archive in $old; shipped whole
make_patch: $old also holds bgm.xp3, which is not given: the patch leaves players' copy as it is
NOTES
grep -v -e "noise.xp3's delta" -e "has no timestamp" "$work/stderr" | diff "$work/want-notes" - || fail "the notes are not as above"
grep -qE "^make_patch: noise.xp3's delta \(.*\) is no smaller than the archive \(19.5 KiB\); shipped whole$" "$work/stderr" ||
    fail "no note that noise.xp3 is shipped whole"
digest() { sha256sum <"$1" | cut -c1-64; }
size() { stat -c %s -- "$1"; }
(
    cd "$delta_patch"
    [ "$(ls -A | sort | tr '\n' '/')" = "NOTICES.txt/PATCHLIST/SHA256SUMS/VelnariPatchSetup.exe/data.xp3.delta/extra.xp3/noise.xp3/" ] ||
        { ls -A; exit 1; }
    # The folder's name is the base's label; the unchanged archive is listed as current and
    # noise.xp3, shipped whole, still names the old version's copy.
    line() { printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$(size "$3")" "$(digest "$3")" "$4"; }
    { printf 'velnari-patch 2\ntarget\t1.3\n'
      line archive data.xp3 "$new/data.xp3" -; line from old "$old/Data.xp3" data.xp3.delta
      line archive 补丁.XP3 "$new/补丁.XP3" -; line from old "$old/补丁.xp3" -
      line archive extra.xp3 "$new/extra.xp3" whole
      line archive noise.xp3 "$new/noise.xp3" whole; line from old "$old/noise.xp3" -
    } | cmp - PATCHLIST || { cat -A PATCHLIST; exit 1; }
    cmp extra.xp3 "$new/extra.xp3" && cmp noise.xp3 "$new/noise.xp3"
    sha256sum --check --strict --quiet SHA256SUMS
    [ "$(sed 's/^[0-9a-f]\{64\} \*//' SHA256SUMS | sort | tr '\n' '/')" = "NOTICES.txt/PATCHLIST/VelnariPatchSetup.exe/data.xp3.delta/extra.xp3/noise.xp3/" ]
    [ "$(size data.xp3.delta)" -lt "$(size "$new/data.xp3")" ]
) || fail "the patch folder from an old version is not as shipped"
# The delta rebuilds the new data.xp3 from the old one, every byte of it; from another archive
# it does not.
"$VELNARI_BUILD/tools/hdiffz" -s-64 -t "$old/Data.xp3" "$new/data.xp3" "$delta_patch/data.xp3.delta" >"$work/rebuild" 2>&1 ||
    { cat "$work/rebuild"; fail "the delta does not rebuild data.xp3"; }
"$VELNARI_BUILD/tools/hdiffz" -s-64 -t "$old/Data.xp3" "$new/extra.xp3" "$delta_patch/data.xp3.delta" >/dev/null 2>&1 &&
    fail "the rebuild check passes whatever it rebuilds"
# What players download is the zip, program and all.
grep -qF "updates old to 1.3: 3 archives (1 as a delta) and 1 unchanged, listed ($(source "$tools/patch_checks.sh" && human_size "$(size "$delta_patch.zip")") to download)" "$work/stdout" ||
    fail "the summary does not count the delta and the download"
rm -rf "$work/unpacked" && mkdir "$work/unpacked"
(cd "$work/unpacked" && unzip -q "$delta_patch.zip")
diff -r "$delta_patch" "$work/unpacked/Velnari Patch D" || fail "the zip does not unpack to the folder"

echo "== refusals: the message names the fault, nothing is left under the final names"
: >"$in/empty.xp3"
head -c 10 /dev/urandom >"$in/readme.txt"
cp "$in/data.xp3" "$in/DATA.xp3"
mkdir "$in/cased"
head -c 10 /dev/urandom >"$in/Ä.xp3"
head -c 10 /dev/urandom >"$in/cased/ä.xp3"
for name in 'what?.xp3' 'con.xp3' 'Aux .tar.xp3' 'com1.xp3' 'lpt¹.xp3' 'a<b.xp3' $'tab\there.xp3' 'DATA~1.XP3' 'nul .xp3' \
    'COM0.xp3' 'lpt0.xp3' 'com².xp3' 'CONIN$.xp3' 'conout$.tar.xp3' 'dätä.xp3' "$long_name"; do
    head -c 10 /dev/urandom >"$in/$name"
done
mkdir -p "$out/existing" "$work/no-archives" "$work/clashing"
head -c 10 /dev/urandom >"$work/no-archives/readme.txt"
cp "$new/data.xp3" "$work/clashing/DATA.xp3"
cp "$new/data.xp3" "$work/clashing/data.xp3"
# Release folders the build's release step does not leave: a program that no longer matches
# the folder's list, one signed already and one with data after its image, each with the list
# written again to match.
cp -r "$work/release" "$work/tampered"
printf 'x' >>"$work/tampered/VelnariPatchSetup.exe"
cp -r "$work/release" "$work/presigned"
printf '%s' "$password" | osslsigncode sign -pkcs12 "$work/signer.pfx" -readpass /dev/stdin -h sha256 \
    -in "$work/release/VelnariPatchSetup.exe" -out "$work/presigned/VelnariPatchSetup.exe.new" >/dev/null
mv -f "$work/presigned/VelnariPatchSetup.exe.new" "$work/presigned/VelnariPatchSetup.exe"
cp -r "$work/release" "$work/overlay"
printf 'appended' >>"$work/overlay/VelnariPatchSetup.exe"
for folder in presigned overlay; do
    (cd "$work/$folder" && sha256sum VelnariPatchSetup.exe NOTICES.txt >SHA256SUMS)
done
# Files --add refuses.
head -c 10 /dev/urandom >"$in/cased/README.TXT"
head -c 10 /dev/urandom >"$in/con.txt"
mkdir "$work/reserved"
head -c 10 /dev/urandom >"$work/reserved/notices.TXT"
# The first column: S signs with the release folder, U has no signing settings, a folder signs
# with that release folder.
while IFS='|' read -r who folder options message archives; do
    eval "list=($archives)"
    eval "opts=($options)"
    case $who in
        S) release=$R signing=$S ;;
        U) release=$R signing=$U ;;
        *) release=$who signing=$S ;;
    esac
    if patch_with "$release" "$signing" "${opts[@]}" "$out/$folder" "${list[@]}" >"$work/stdout" 2>"$work/stderr"; then
        fail "not refused: $folder $options $archives"
    fi
    grep -qF -- "$message" "$work/stderr" || fail "refusal of $folder $archives says \"$(cat "$work/stderr")\", not \"$message\""
    echo "refused: $(cat "$work/stderr")"
    [ "$folder" = existing ] || nothing_left "$out/${folder%/}" "$message"
done <<EOF
U|p|--version $version|VelnariPatchSetup.exe is not signed: set VELNARI_SIGN_PFX|"$in/data.xp3"
S|p|--version $other_version|is version $version, not $other_version|"$in/data.xp3"
S|p|--version 1.2.3|--version 1.2.3 is not four numbers|"$in/data.xp3"
S|p|--version 1.70000.0.0|--version 1.70000.0.0 is not four numbers|"$in/data.xp3"
S|p||is not an .xp3 archive|"$in/readme.txt"
S|p||empty.xp3 is empty|"$in/data.xp3" "$in/empty.xp3"
S|p||given twice|"$in/data.xp3" "$in/DATA.xp3"
S|p||"Ä.xp3" holds Ä, a letter with case outside ASCII|"$in/Ä.xp3" "$in/cased/ä.xp3"
S|p||"dätä.xp3" holds ä, a letter with case outside ASCII|"$in/dätä.xp3"
S|p||"DATA~1.XP3" has the form of a Windows short name|"$in/data.xp3" "$in/DATA~1.XP3"
S|p||is the Windows device name nul|"$in/nul .xp3"
S|p||is the Windows device name COM0|"$in/COM0.xp3"
S|p||is the Windows device name lpt0|"$in/lpt0.xp3"
S|p||is the Windows device name com²|"$in/com².xp3"
S|p||is the Windows device name CONIN\$|"$in/CONIN\$.xp3"
S|p||is the Windows device name conout\$|"$in/conout\$.tar.xp3"
S|p||is longer than 249 UTF-16 units|"$in/$long_name"
S|p||no archive at|"$in/none.xp3"
S|p||"what?.xp3" holds one of the characters|"$in/what?.xp3"
S|p||"a<b.xp3" holds one of the characters|"$in/a<b.xp3"
S|p||holds a control character|"$in/tab	here.xp3"
S|p||"con.xp3" is the Windows device name con|"$in/con.xp3"
S|p||is the Windows device name Aux|"$in/Aux .tar.xp3"
S|p||is the Windows device name com1|"$in/com1.xp3"
S|p||is the Windows device name lpt¹|"$in/lpt¹.xp3"
S|Velnari: Patch 1.4||"Velnari: Patch 1.4" holds one of the characters|"$in/data.xp3"
S|Velnari Patch 1.4.||ends in a dot or a space|"$in/data.xp3"
S|Velnari Patch 1.4 /||ends in a dot or a space|"$in/data.xp3"
S|NUL||is the Windows device name NUL|"$in/data.xp3"
S|existing||existing already exists|"$in/data.xp3"
$work/tampered|p||do not match its SHA256SUMS|"$in/data.xp3"
$work/presigned|p||is signed already; make_patch.sh signs the program itself|"$in/data.xp3"
$work/overlay|p||carries data after its image|"$in/data.xp3"
$work/none|p||no VelnariPatchSetup.exe with SHA256SUMS|"$in/data.xp3"
S|p|--to 9 --from "$work/missing"|there is no old version at $work/missing|"$new/data.xp3"
S|p|--to 9 --from "$in/data.xp3"|$in/data.xp3 is not a folder|"$new/data.xp3"
S|p|--to 9 --from "$work/no-archives"|$work/no-archives holds no .xp3 archive to make deltas from|"$new/data.xp3"
S|p|--to 9 --from "$work/clashing"|holds DATA.xp3 and data.xp3, which Windows takes for one archive|"$new/data.xp3"
S|p|--to 9 --from "$old"|every archive is the same as in $old; there is nothing to ship|"$new/补丁.XP3"
S|p|--to 9 --from "$old"|every archive is the same as in $old; there is nothing to ship|"$old/Data.xp3" "$old/noise.xp3"
S|p|--to 9 --from "$old"|is a folder; name the archives in it|"$new"
S|p|--to 9 --from "$old"|"con.xp3" is the Windows device name con|"$new/data.xp3" "$in/con.xp3"
S|p|--to 9 --from "$old"|given twice|"$new/data.xp3" "$in/DATA.xp3"
U|p|--to 9 --from "$old"|VelnariPatchSetup.exe is not signed|"$new/data.xp3"
S|existing|--to 9 --from "$old"|existing already exists|"$new/data.xp3"
S|p|--from "$old"|--from needs --to, the label of the version the patch brings|"$new/data.xp3"
S|p|--to 9 --from "1 1=$old"|--from 1 1=$old: the label "1 1" is not 1 to 32 ASCII letters, digits and . _ - +|"$new/data.xp3"
S|p|--to 9 --from "$work/base one"|the folder's name "base one" is no version label|"$new/data.xp3"
S|p|--to 9 --from ".1=$old"|the label ".1" starts or ends with a dot|"$new/data.xp3"
S|p|--to 9 --from "1.1=$old" --from "1.1=$new"|the label 1.1 is given twice|"$new/data.xp3"
S|p|--to 9 --from "1.1a=$old" --from "1.1A=$new"|the label 1.1A is given twice|"$new/data.xp3"
S|p|--to V2 --from "v2=$old"|v2 is the version the patch brings|"$new/data.xp3"
S|p|--to 1.1 --from "1.1=$old"|1.1 is the version the patch brings|"$new/data.xp3"
S|p|--to "$(printf 'v%.0s' $(seq 33))" --from "$old"|is not 1 to 32 ASCII letters|"$new/data.xp3"
S|p|--to 9 --from "1.1=$old" --from "1.2=$old"|every archive is the same as in $old and $old; there is nothing to ship|"$new/补丁.XP3"
S|p|--add "$in/cased"|--add $in/cased is a folder|"$in/data.xp3"
S|p|--add "$in/none.txt"|--add: there is no file at $in/none.txt|"$in/data.xp3"
S|p|--add "$in/DATA.xp3"|--add DATA.xp3: an .xp3 or .delta file is part of the patch itself|"$in/data.xp3"
S|p|--add "$work/reserved/notices.TXT"|--add: notices.TXT is a name of the patch itself|"$in/data.xp3"
S|p|--add "$in/readme.txt" --add "$in/cased/README.TXT"|--add: README.TXT is given twice (letter case aside)|"$in/data.xp3"
S|p|--add "$in/con.txt"|--add: the name "con.txt" is the Windows device name con|"$in/data.xp3"
EOF
[ -z "$(ls -A "$out/existing")" ] || fail "the existing folder was written into"

echo "== a failed step and interrupted runs leave nothing under the final names"
# A read error while hashing, from a sha256sum that fails on the archive.
mkdir "$work/shim"
cat >"$work/shim/sha256sum" <<'SH'
#!/usr/bin/env bash
for a in "$@"; do [ "$a" = data.xp3 ] && { echo "sha256sum: data.xp3: Input/output error" >&2; exit 1; }; done
exec /usr/bin/sha256sum "$@"
SH
chmod +x "$work/shim/sha256sum"
PATH="$work/shim:$PATH" patch_with "$R" "$S" "$out/failed" "$in/data.xp3" 2>/dev/null &&
    fail "a failed hash made a patch"
nothing_left "$out/failed" "a failed hash"
# hdiffz failing on the delta it makes: its last words are passed on.
cat >"$work/shim/hdiffz" <<'SH'
#!/usr/bin/env bash
echo "open write diffFile ERROR!"
exit 5
SH
chmod +x "$work/shim/hdiffz"
VELNARI_HDIFFZ=$work/shim/hdiffz patch_with "$R" "$S" --from "$old" --to 9 "$out/failed" "$new/data.xp3" 2>"$work/stderr" &&
    fail "a failed delta made a patch"
grep -qF "hdiffz could not make the delta of data.xp3: open write diffFile ERROR!" "$work/stderr" || fail "wrong message: $(cat "$work/stderr")"
nothing_left "$out/failed" "a failed delta"
VELNARI_HDIFFZ=$work/none/hdiffz patch_with "$R" "$S" --from "$old" --to 9 "$out/failed" "$new/data.xp3" 2>"$work/stderr" &&
    fail "a patch with deltas made without hdiffz"
grep -qF "no hdiffz at $work/none/hdiffz" "$work/stderr" || fail "wrong message: $(cat "$work/stderr")"
# Stopped while zipping, by TERM (the run cleans up) and by KILL (it cannot); either way no
# folder or zip takes the final names, and the next run makes them.
head -c 64000000 /dev/urandom >"$in/big.xp3"
for signal in TERM KILL; do
    # shellcheck disable=SC2086  # the signing settings are words
    setsid env $S VELNARI_RELEASE="$R" bash "$make_patch" "$out/stopped" "$in/big.xp3" >/dev/null 2>&1 &
    runner=$!
    zipping=""
    for _ in $(seq 3000); do
        zipping=$(ls -d "$out"/.stopped.part-*/stopped.zip 2>/dev/null || true)
        [ -n "$zipping" ] && break
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.01
    done
    [ -n "$zipping" ] || fail "the run ended before its zip was started"
    kill -"$signal" -- "-$runner"
    wait "$runner" 2>/dev/null && fail "a run stopped by $signal succeeded"
    [ ! -e "$out/stopped" ] && [ ! -e "$out/stopped.zip" ] || fail "a run stopped by $signal left $(ls "$out")"
    if [ "$signal" = TERM ]; then
        nothing_left "$out/stopped" "a run stopped by TERM"
    fi
done
left=$(ls -d "$out"/.stopped.part-*)
left_size=$(source "$tools/patch_checks.sh" && human_size "$(du -sb -- "$left" | cut -f1)")
patch_with "$R" "$S" "$out/stopped" "$in/data.xp3" >/dev/null 2>"$work/stderr" ||
    fail "a run after an interrupted one failed"
grep -qxF "make_patch: $left is left from an interrupted run ($left_size); delete it" "$work/stderr" ||
    fail "the leftover of the killed run was not named with its size: $(cat "$work/stderr")"
rm -rf "$out"/.stopped.part-* "$in/big.xp3"

echo "== progress on a terminal"
script -qec "env $S VELNARI_RELEASE='$R' bash '$make_patch' '$out/terminal' '$in/data.xp3' '$in/补丁.XP3'" /dev/null \
    >"$work/terminal" </dev/null
for want in "hashing 2/3 data.xp3" "signing VelnariPatchSetup.exe" "hashing 1/1 VelnariPatchSetup.exe" \
    "zipping 3/6 data.xp3 100%" "checking 4/5 补丁.XP3 100%" "patch: "; do
    grep -qF -- "$want" "$work/terminal" || { cat -A "$work/terminal"; fail "no \"$want\" on a terminal"; }
done
script -qec "env $S VELNARI_RELEASE='$R' bash '$make_patch' --from '$old' --to 9 '$out/terminal-delta' '$new/extra.xp3' '$new/data.xp3'" /dev/null \
    >"$work/terminal" </dev/null
for want in "comparing 2/2 data.xp3" "making delta 2/2 data.xp3" "copying 1/2 extra.xp3" "zipping 5/6 PATCHLIST 100%" "(1 as a delta)"; do
    grep -qF -- "$want" "$work/terminal" || { cat -A "$work/terminal"; fail "no \"$want\" on a terminal"; }
done

echo "== check_patch: ready, and what it catches"
zip_tool() { # source.zip target.zip python-statements: rewrites the zip, one member at a time
    /usr/bin/python3 - "$@" <<'PY'
import hashlib, sys, zipfile
source, target, edit = sys.argv[1:4]
with zipfile.ZipFile(source) as z:
    members = {m.filename: z.read(m) for m in z.infolist()}
top = next(iter(members))
def sums_line(name, data):
    return "%s *%s\n" % (hashlib.sha256(data).hexdigest(), name)
def resum():  # SHA256SUMS written again for the members as they are now
    members[top + "SHA256SUMS"] = "".join(sums_line(n[len(top):], d) for n, d in members.items()
                                          if n not in (top, top + "SHA256SUMS")).encode()
def relist(edit):  # PATCHLIST's lines through edit, and SHA256SUMS to match
    lines = members[top + "PATCHLIST"].decode().split("\n")
    members[top + "PATCHLIST"] = "\n".join(edit(lines)).encode()
    resum()
def put(row, column, value):  # an edit of one field of PATCHLIST; value may be a function of it
    def edit(lines):
        fields = lines[row].split("\t")
        fields[column] = value(fields[column]) if callable(value) else value
        lines[row] = "\t".join(fields)
        return lines
    return edit
exec(edit)
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in members.items():
        z.writestr(name, data)
PY
}
# A test patch, self-signed and without a timestamp: ready only when untrusted is allowed, and
# then with the two warnings.
good="$out/Velnari Patch 1.2.zip"
bash "$check_patch" --allow-untrusted --version "$VELNARI_VERSION" "$good" >"$work/stdout" || { cat "$work/stdout"; fail "a good patch is not ready"; }
cat "$work/stdout"
[ "$(tail -n 1 "$work/stdout")" = "ready to upload: $good (2 warnings above)" ] || fail "no ready line"
for want in "program: VelnariPatchSetup.exe $version, signed by Velnari test signer" \
    "warning: Windows will show an unknown publisher: the certificate of VelnariPatchSetup.exe is self-signed (allowed by --allow-untrusted)" \
    "warning: the signature has no timestamp: Windows stops accepting it when the certificate expires" \
    "seal: the signature covers SHA256SUMS and every file it lists" "also: Read me.txt"; do
    grep -qF -- "$want" "$work/stdout" || fail "no \"$want\""
done

# A patch as a publisher ships it: a certificate a root issued, timestamped through VELNARI_SIGN_TIMESTAMP
# (the RFC 3161 form README gives, against a server on this machine). Ready, with no warning,
# once the root is one the checking machine trusts; not ready while it is not.
start_timestamp_server "$work" || fail "the timestamp server did not start: $(cat "$work/tsa.err")"
patch_with "$R" "VELNARI_SIGN_PFX=$work/issued.pfx VELNARI_SIGN_PASSWORD=$password VELNARI_SIGN_TIMESTAMP=$TSA_URL" \
    "$out/issued" "$in/data.xp3" >"$work/stdout" 2>"$work/stderr" || { cat "$work/stderr"; fail "the issued certificate did not sign"; }
stop_timestamp_server
[ ! -s "$work/stderr" ] || { cat "$work/stderr"; fail "notes beside a timestamped signing"; }
grep -qF "signed by Velnari issued signer and timestamped" "$work/stdout" || fail "the summary does not say timestamped: $(cat "$work/stdout")"
bash "$check_patch" --ca-file "$work/ca.pem" "$out/issued.zip" >"$work/stdout" || { cat "$work/stdout"; fail "the issued patch is not ready"; }
cat "$work/stdout"
[ "$(tail -n 1 "$work/stdout")" = "ready to upload: $out/issued.zip" ] || fail "warnings for a trusted, timestamped patch"
for want in "certificate: its chain is trusted by $work/ca.pem" "timestamp: "; do
    grep -qF -- "$want" "$work/stdout" || fail "no \"$want\""
done

cp "$good" "$work/damaged.zip"
# A byte in the middle of data.xp3's compressed bytes.
offset=$(/usr/bin/python3 -c 'import sys, zipfile
m = zipfile.ZipFile(sys.argv[1]).getinfo("Velnari Patch 1.2/data.xp3")
print(m.header_offset + 30 + len(m.filename.encode()) + len(m.extra) + m.compress_size // 2)' "$good")
byte=$(od -An -tu1 -j "$offset" -N1 "$work/damaged.zip" | tr -d ' ')
printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$work/damaged.zip" bs=1 seek="$offset" conv=notrunc status=none
head -c 100000 "$good" >"$work/truncated.zip"
zip_tool "$good" "$work/wrong-sum.zip" "s = members[top + 'SHA256SUMS'].decode(); members[top + 'SHA256SUMS'] = s.replace(s.splitlines()[1][:8], '00000000').encode()"
zip_tool "$good" "$work/unlisted.zip" "members[top + 'extra.xp3'] = b'more'"
zip_tool "$good" "$work/missing.zip" "del members[top + 'data.xp3']"
zip_tool "$good" "$work/escape.zip" "members['../escaped.xp3'] = b'out'"
zip_tool "$good" "$work/two-folders.zip" "members['other/'] = b''"
zip_tool "$good" "$work/unsigned.zip" "
exe = open('$R/VelnariPatchSetup.exe', 'rb').read()
members[top + 'VelnariPatchSetup.exe'] = exe
members[top + 'SHA256SUMS'] = ''.join(sums_line(n[len(top):], d) for n, d in members.items() if n != top and not n.endswith('SHA256SUMS')).encode()"
# One byte of the code changed and the list written again: the signature no longer covers the
# program.
zip_tool "$good" "$work/resigned.zip" "
exe = bytearray(members[top + 'VelnariPatchSetup.exe'])
exe[4096] ^= 1
members[top + 'VelnariPatchSetup.exe'] = bytes(exe)
resum()"
# One byte of an archive changed and SHA256SUMS written again to match, as someone re-hosting the
# patch could: every line matches, but not the digest the signature covers.
zip_tool "$good" "$work/rewritten.zip" "
data = bytearray(members[top + 'data.xp3'])
data[1000] ^= 1
members[top + 'data.xp3'] = bytes(data)
resum()"
# Signed, but not by make_patch.sh: no seal, so the signature vouches for the program alone.
zip_tool "$good" "$work/no-seal.zip" "
members[top + 'VelnariPatchSetup.exe'] = open('$work/presigned/VelnariPatchSetup.exe', 'rb').read()
resum()"
not_ready() { # zip message options...: check_patch refuses the zip, naming the fault
    local zip=$1 message=$2
    shift 2
    if bash "$check_patch" "$@" "$zip" >"$work/stdout" 2>&1; then
        cat "$work/stdout"
        fail "$zip passed"
    fi
    grep -qF -- "$message" "$work/stdout" || { cat "$work/stdout"; fail "$zip: no \"$message\""; }
    tail -n 1 "$work/stdout" | grep -q "^NOT ready to upload: $zip" || fail "$zip: the last line is not the verdict"
    tail -n 1 "$work/stdout"
}
while IFS='|' read -r zip options message; do
    eval "opts=($options)"
    not_ready "$zip" "$message" "${opts[@]}"
done <<EOF
$work/damaged.zip||damaged.zip is damaged or incomplete: Bad CRC-32 for file 'Velnari Patch 1.2/data.xp3'
$work/truncated.zip||truncated.zip is damaged or incomplete
$work/wrong-sum.zip||data.xp3 does not match its line in SHA256SUMS
$work/unlisted.zip||extra.xp3 is not listed in SHA256SUMS
$work/missing.zip||data.xp3 is listed in SHA256SUMS but missing
$work/escape.zip||would unpack outside its folder
$work/two-folders.zip||not one folder
$work/unsigned.zip||VelnariPatchSetup.exe is not signed
$work/resigned.zip|--allow-untrusted|the signature of VelnariPatchSetup.exe does not match its bytes
$work/rewritten.zip|--allow-untrusted|the digest VelnariPatchSetup.exe carries does not match SHA256SUMS: the installer will refuse the patch
$work/no-seal.zip|--allow-untrusted|VelnariPatchSetup.exe carries no digest of SHA256SUMS
$good||Windows will show an unknown publisher: the certificate of VelnariPatchSetup.exe is self-signed
$out/issued.zip||Windows will show an unknown publisher: the certificate chain of VelnariPatchSetup.exe leads to no root this machine trusts
$out/issued.zip|--ca-file "$work/signer.pem"|leads to no root in $work/signer.pem
$good|--version $other_version|is version $version, not $other_version
$work/none.zip||there is no file
EOF
[ ! -e "$work/../escaped.xp3" ] || fail "a member was unpacked outside the temporary folder"

echo "== check_patch: a patch with deltas, and what it catches in PATCHLIST"
bash "$check_patch" --allow-untrusted "$delta_patch.zip" >"$work/stdout" || { cat "$work/stdout"; fail "a good patch with deltas is not ready"; }
cat "$work/stdout"
for want in "archives: 2 whole, 1 as a delta" \
    "PATCHLIST: updates old to 1.3; 4 archives (2 whole, 1 rebuilt from 1 delta, 1 current already); each matches its files" \
    "ready to upload: $delta_patch.zip (2 warnings above)"; do
    grep -qF -- "$want" "$work/stdout" || fail "no \"$want\""
done
# What the installer reads beside what the tool writes: a byte-order mark, CR LF, comments.
zip_tool "$delta_patch.zip" "$work/windows-list.zip" "relist(lambda l: ['\ufeff' + l[0], '# saved on Windows', ''] + l[1:])
members[top + 'PATCHLIST'] = members[top + 'PATCHLIST'].replace(b'\n', b'\r\n'); resum()"
# Changed after signing, it no longer matches the seal, but that is all.
bash "$check_patch" --allow-untrusted "$work/windows-list.zip" >"$work/stdout" && fail "a list changed after signing passes"
[ "$(grep '^  problem: ' "$work/stdout")" = "  problem: the digest VelnariPatchSetup.exe carries does not match SHA256SUMS: the installer will refuse the patch as changed after it was made" ] ||
    { cat "$work/stdout"; fail "a list the installer reads is refused"; }
# Format 1, as patches made before carry it, is read still.
zip_tool "$delta_patch.zip" "$work/format-1.zip" "relist(lambda l: ['velnari-patch 1',
    '\t'.join(l[2].split('\t')[1:4] + l[3].split('\t')[2:5]), '\t'.join(l[6].split('\t')[1:4]), '\t'.join(l[7].split('\t')[1:4]), ''])"
bash "$check_patch" --allow-untrusted "$work/format-1.zip" >"$work/stdout" && fail "a list changed after signing passes"
[ "$(grep '^  problem: ' "$work/stdout")" = "  problem: the digest VelnariPatchSetup.exe carries does not match SHA256SUMS: the installer will refuse the patch as changed after it was made" ] ||
    { cat "$work/stdout"; fail "a format 1 list is refused"; }
grep -qF "PATCHLIST: 3 archives, 1 rebuilt from a delta; each matches its files" "$work/stdout" || { cat "$work/stdout"; fail "the format 1 list is not read"; }
data_size=$(size "$new/data.xp3") base_size=$(size "$old/Data.xp3") extra_size=$(size "$new/extra.xp3")
D="'data.xp3.delta'"
while IFS='|' read -r name edit message; do
    zip_tool "$delta_patch.zip" "$work/$name.zip" "$edit"
    not_ready "$work/$name.zip" "$message"
done <<EOF
listed-missing|del members[top + 'extra.xp3']; resum()|PATCHLIST lists extra.xp3, which is not in the folder
delta-missing|del members[top + $D]; resum()|PATCHLIST lists the delta data.xp3.delta for data.xp3, which is not in the folder
delta-unlisted|members[top + 'more.xp3.delta'] = members[top + $D]; resum()|more.xp3.delta is not in PATCHLIST
archive-unlisted|members[top + 'stray.xp3'] = b'stray'; resum()|stray.xp3 is not in PATCHLIST
beside-delta|members[top + 'data.xp3'] = open('$new/data.xp3', 'rb').read(); resum()|data.xp3 lies in the folder, though PATCHLIST rebuilds it from a delta
beside-current|members[top + '补丁.XP3'] = open('$new/补丁.XP3', 'rb').read(); resum()|补丁.XP3 lies in the folder, though PATCHLIST lists it as current in every version it updates
no-list|del members[top + 'PATCHLIST']; resum()|data.xp3.delta lies in the folder, but there is no PATCHLIST
whole-size|relist(put(6, 2, lambda v: str(int(v) + 1)))|extra.xp3 holds $extra_size bytes, not the $((extra_size + 1)) PATCHLIST lists
whole-digest|relist(put(6, 3, '$(digest "$new/noise.xp3")'))|extra.xp3 does not match its SHA-256 in PATCHLIST
delta-size|relist(put(2, 2, lambda v: str(int(v) + 1)))|data.xp3.delta rebuilds $data_size bytes, not the $((data_size + 1)) PATCHLIST lists for data.xp3
delta-base|relist(put(3, 2, lambda v: str(int(v) - 1)))|data.xp3.delta is made from an archive of $base_size bytes, not the base of $((base_size - 1)) PATCHLIST lists for data.xp3 (old)
delta-cut|members[top + $D] = members[top + $D][:-100]; resum()|it is cut short or damaged
delta-other|members[top + $D] = b'PK no delta'; resum()|data.xp3.delta is not a delta made by hdiffz -s
delta-twice|relist(lambda l: l[:7] + [l[7].replace('\twhole', '\t-'), l[8][:-1] + 'data.xp3.delta'])|PATCHLIST line 9: data.xp3.delta is named on an earlier line (letter case aside), under data.xp3
delta-under-whole|relist(put(8, 4, 'noise.xp3.delta'))|PATCHLIST line 9: a delta for noise.xp3, which ships whole
false-current|relist(put(5, 3, '0' * 64))|PATCHLIST line 6: old's copy is not the target's, yet it has no delta and 补丁.XP3 does not ship whole
no-from|relist(lambda l: l[:5] + l[6:])|PATCHLIST line 5: 补丁.XP3 does not ship whole (-) and has no from line
from-target|relist(put(3, 1, '1.3'))|PATCHLIST line 4: the base 1.3 is the target's label
from-twice|relist(lambda l: l[:4] + [l[3].replace('\told\t', '\tOLD\t'), l[3]] + l[4:])|PATCHLIST line 6: a second from line of old for data.xp3
no-target|relist(lambda l: l[:1] + l[2:])|PATCHLIST line 2: an archive line before the target line
bad-label|relist(put(1, 1, '1.3/x'))|PATCHLIST line 2: the target label '1.3/x' is not 1 to 32 ASCII letters
other-line|relist(put(6, 0, 'file'))|PATCHLIST line 7: 'file' is not a target, archive or from line
format-later|relist(put(0, 0, 'velnari-patch 3'))|PATCHLIST line 1: 'velnari-patch 3', a later format than the installer's
format-other|relist(put(0, 0, 'velnari patch 2'))|PATCHLIST line 1: 'velnari patch 2', not 'velnari-patch 2' or 'velnari-patch 1'
six-fields|relist(put(6, 4, lambda v: v + '\t'))|PATCHLIST line 7: 6 tab-separated fields, not 5
leading-zero|relist(put(7, 2, lambda v: '0' + v))|PATCHLIST line 8: the size '020000' is not a decimal number of bytes
short-digest|relist(put(3, 3, lambda v: v[1:]))|PATCHLIST line 4: the base SHA-256
path|relist(put(6, 1, '../extra.xp3'))|PATCHLIST line 7: the archive name '../extra.xp3' holds one of the characters
not-archive|relist(put(6, 1, 'extra.dat'))|PATCHLIST line 7: the archive name 'extra.dat' does not end in .xp3
delta-name|relist(put(3, 4, 'data.xp3.patch'))|PATCHLIST line 4: the delta name 'data.xp3.patch' does not end in .delta
named-twice|relist(lambda l: l[:7] + ['archive\tEXTRA.xp3\t5\t' + 'a' * 64 + '\twhole'] + l[7:])|PATCHLIST line 8: EXTRA.xp3 is named on an earlier line
short-name|relist(put(6, 1, 'EXTRA~1.XP3'))|PATCHLIST line 7: the archive name 'EXTRA~1.XP3' has the form of a Windows short name
cased|relist(put(6, 1, 'éxtra.xp3'))|PATCHLIST line 7: the archive name 'éxtra.xp3' holds é, a letter with case outside ASCII
device-delta|relist(put(3, 4, 'CONIN\$.delta'))|PATCHLIST line 4: the delta name 'CONIN\$.delta' is the Windows device name CONIN\$
superscript|relist(put(6, 1, 'COM³.xp3'))|PATCHLIST line 7: the archive name 'COM³.xp3' is the Windows device name COM³
long-list|relist(lambda l: l + ['# more'] * 10000)|PATCHLIST goes on past 10000 lines
many-tabs|relist(put(6, 3, lambda v: v + '\t' * 1000000))|PATCHLIST line 7: 1000005 tab-separated fields, not 5
format-1-tabs|relist(lambda l: ['velnari-patch 1', 'extra.xp3\t5\t' + 'a' * 64 + '\t'])|PATCHLIST line 2: 4 tab-separated fields, not 3 or 6
short-file|members[top + 'DATA~1.XP3'] = b'short'; resum()|the name "DATA~1.XP3" has the form of a Windows short name
sums-twice|s = members[top + 'SHA256SUMS'].decode(); l = [x for x in s.splitlines() if x.endswith('extra.xp3')][0]; members[top + 'SHA256SUMS'] = (s + l.replace('extra.xp3', 'EXTRA.XP3') + '\n').encode()|SHA256SUMS line 7: EXTRA.XP3 is named on an earlier line (letter case aside)
EOF
echo "== several bases: one patch for players of 1.1 and of 1.2, proven from their folders"
# data.xp3 differs in each version (a delta from each); patch1.xp3 is the same in 1.1 and 1.2
# (one delta for both); sys.xp3 is already the new one in 1.2 (one delta, from 1.1); voice.xp3 is
# new in 1.2 (1.1 lacks it: whole); same.xp3 is the same in all three (listed, left out).
mkdir "$work/1.1" "$work/1.2" "$work/1.3"
v11=$work/1.1 v12=$work/1.2 v13=$work/1.3
/usr/bin/python3 - "$v11" "$v12" "$v13" <<'PY'
import os, sys, zlib
v11, v12, v13 = sys.argv[1:]
def entry(i, mark=b""):
    return zlib.compress(b"entry %d " % i * 300 + mark + os.urandom(3000), 6)
def write(folder, name, data):
    open(os.path.join(folder, name), "wb").write(data)
data = [entry(i) for i in range(40)]
write(v11, "data.xp3", b"".join(data))
data[5] = entry(5, b"in 1.2")
write(v12, "data.xp3", b"".join(data))
data[30] = entry(30, b"in 1.3")
write(v13, "data.xp3", b"".join(data))
patch1 = [entry(i) for i in range(20)]
write(v11, "patch1.xp3", b"".join(patch1))
write(v12, "patch1.xp3", b"".join(patch1))
patch1.insert(7, entry(77))
write(v13, "patch1.xp3", b"".join(patch1))
sys_entries = [entry(i) for i in range(20)]
write(v11, "sys.xp3", b"".join(sys_entries))
sys_entries[3] = entry(3, b"in 1.2")
write(v12, "sys.xp3", b"".join(sys_entries))
write(v13, "sys.xp3", b"".join(sys_entries))
write(v12, "voice.xp3", b"".join(entry(i) for i in range(6)))
write(v13, "voice.xp3", b"".join(entry(i) for i in range(7)))
same = b"".join(entry(i) for i in range(4))
for v in (v11, v12, v13):
    write(v, "same.xp3", same)
write(v12, "bgm.xp3", os.urandom(100))
PY
multi="$out/Velnari Patch for 1.1 and 1.2"
patch_with "$R" "$S" --from "$v11" --from "1.2=$v12" --to 1.3 "$multi" \
    "$v13/data.xp3" "$v13/patch1.xp3" "$v13/sys.xp3" "$v13/voice.xp3" "$v13/same.xp3" >"$work/stdout" 2>"$work/stderr" ||
    { cat "$work/stderr"; fail "a patch for two versions refused"; }
cat "$work/stdout" "$work/stderr"
cat >"$work/want-notes" <<NOTES
make_patch: voice.xp3 has no old archive in $v11; shipped whole
make_patch: same.xp3 is unchanged; left out of the download, listed in PATCHLIST as current
make_patch: $v12 also holds bgm.xp3, which is not given: the patch leaves players' copy as it is
NOTES
grep -v "has no timestamp" "$work/stderr" | diff "$work/want-notes" - || fail "the notes of a patch for two versions are not as above"
grep -qF "updates 1.1, 1.2 to 1.3: 4 archives (3 as deltas, 4 delta files) and 1 unchanged, listed (" "$work/stdout" ||
    fail "the summary does not say which versions the patch updates"
(
    cd "$multi"
    [ "$(ls -A | sort | tr '\n' '/')" = "NOTICES.txt/PATCHLIST/SHA256SUMS/VelnariPatchSetup.exe/data.xp3.1.1.delta/data.xp3.1.2.delta/patch1.xp3.delta/sys.xp3.delta/voice.xp3/" ] ||
        { ls -A; exit 1; }
    line() { printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$(size "$3")" "$(digest "$3")" "$4"; }
    { printf 'velnari-patch 2\ntarget\t1.3\n'
      line archive data.xp3 "$v13/data.xp3" -
      line from 1.1 "$v11/data.xp3" data.xp3.1.1.delta; line from 1.2 "$v12/data.xp3" data.xp3.1.2.delta
      line archive patch1.xp3 "$v13/patch1.xp3" -
      line from 1.1 "$v11/patch1.xp3" patch1.xp3.delta; line from 1.2 "$v12/patch1.xp3" patch1.xp3.delta
      line archive sys.xp3 "$v13/sys.xp3" -
      line from 1.1 "$v11/sys.xp3" sys.xp3.delta; line from 1.2 "$v12/sys.xp3" -
      line archive voice.xp3 "$v13/voice.xp3" whole; line from 1.2 "$v12/voice.xp3" -
      line archive same.xp3 "$v13/same.xp3" -
      line from 1.1 "$v11/same.xp3" -; line from 1.2 "$v12/same.xp3" -
    } | cmp - PATCHLIST || { cat -A PATCHLIST; exit 1; }
) || fail "the patch for two versions is not as shipped"
# Every delta rebuilds its archive from each version that names it, byte for byte.
check_multi() { # expected-line options...
    local want=$1
    shift
    bash "$check_patch" --allow-untrusted "$@" >"$work/stdout" || { cat "$work/stdout"; fail "check_patch $*: not ready"; }
    grep -qF -- "$want" "$work/stdout" || { cat "$work/stdout"; fail "check_patch $*: no \"$want\""; }
}
check_multi "PATCHLIST: updates 1.1, 1.2 to 1.3; 5 archives (1 whole, 3 rebuilt from 4 deltas, 1 current already); each matches its files" "$multi.zip"
check_multi "from 1.1 ($v11): every line holds for its copies; 3 deltas rebuilt byte-identical" --from "$v11" --from "1.2=$v12" "$multi.zip"
cat "$work/stdout"
grep -qF "from 1.2 ($v12): every line holds for its copies; 2 deltas rebuilt byte-identical" "$work/stdout" || fail "1.2 is not proven"
grep -qF "$v12 also holds bgm.xp3, which PATCHLIST does not list" "$work/stdout" || fail "no note of bgm.xp3"
# Folders that do not hold what the list says of their version, and deltas that do not rebuild
# or do not fit the copy their line names.
cp -r "$v12" "$work/1.2-same-changed" && head -c "$(size "$v12/same.xp3")" /dev/urandom >"$work/1.2-same-changed/same.xp3"
cp -r "$v11" "$work/1.1-no-same" && rm "$work/1.1-no-same/same.xp3"
zip_tool "$multi.zip" "$work/multi-flipped.zip" "
d = bytearray(members[top + 'sys.xp3.delta']); d[-40] ^= 0x55; members[top + 'sys.xp3.delta'] = bytes(d); resum()"
zip_tool "$multi.zip" "$work/multi-swapped.zip" "
m = members; a, b = top + 'data.xp3.1.1.delta', top + 'data.xp3.1.2.delta'; m[a], m[b] = m[b], m[a]; resum()"
M=$multi.zip
while IFS='|' read -r zip options message; do
    eval "opts=($options)"
    not_ready "$zip" "$message" --allow-untrusted "${opts[@]}"
done <<EOF
$M|--from "1.2=$work/1.2-same-changed"|$work/1.2-same-changed/same.xp3 is not the copy PATCHLIST lists for 1.2 as current already
$M|--from "1.2=$v11"|$v11/data.xp3 is not the copy PATCHLIST lists for 1.2
$M|--from "1.1=$work/1.1-no-same"|$work/1.1-no-same holds no same.xp3, which PATCHLIST lists for 1.1
$M|--from "1.0=$v11"|--from 1.0=$v11: PATCHLIST names no version 1.0 (it updates 1.1, 1.2)
$work/multi-swapped.zip||data.xp3.1.1.delta is made from an archive of $(size "$v12/data.xp3") bytes, not the base of $(size "$v11/data.xp3") PATCHLIST lists for data.xp3 (1.1)
$work/multi-flipped.zip|--from "$v11"|sys.xp3.delta
EOF
grep -qE "sys.xp3.delta (does not rebuild sys.xp3 from $v11/sys.xp3|rebuilds from $v11/sys.xp3 another sys.xp3)" "$work/stdout" ||
    fail "a damaged delta is not named as one that does not rebuild: $(cat "$work/stdout")"
echo "patch tools ok"
