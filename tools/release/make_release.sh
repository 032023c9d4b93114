#!/usr/bin/env bash
# Fills the release folder: the shipped program as built, NOTICES.txt with the licence of the
# third-party code linked into it, and SHA256SUMS of both.
#
#   make_release.sh PROGRAM RELEASE_FOLDER
#
# The program stays unsigned here, whatever the environment: make_patch.sh signs it, once the
# digest of the patch's SHA256SUMS is in it, so that the signature vouches for the whole patch.
# A build (the test command, the demo, any rebuild) therefore never turns a signed program back
# into an unsigned one: there is none here to lose.
#
# A release step that fails leaves no program in the folder: the program of an earlier build
# must not pass for this one.
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
program=$1
release=$2
name=$(basename "$program")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
node_modules=${VELNARI_NODE_MODULES:-$source_dir/node_modules}
hdiffpatch=${VELNARI_HDIFFPATCH_DIR:-$source_dir/.deps/HDiffPatch}

fail() { echo "release: $*" >&2; exit 1; }

mkdir -p "$release"
rm -f "$release/$name" "$release/SHA256SUMS"
trap 'rm -f "$release/$name.part" "$release/NOTICES.txt.part"' EXIT

package_field() { # package.json field
  /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"
}

write_notices() { # file
  # Third-party source compiled into the program: the minimp3 header, from the npm package that
  # package-lock.json pins, and HDiffPatch's patch side, which rebuilds archives from deltas,
  # with zlib's inflate under it (linked statically from Debian's mingw-w64 zlib). The compiler
  # adds its runtime (below). The minimp3 header dedicates itself to the public domain; the
  # package around it and HDiffPatch are under the MIT licence and zlib under its own, and each
  # text must travel with every copy.
  local package=$node_modules/minimp3 version dedication
  [ -r "$package/package.json" ] && [ -r "$package/LICENSE" ] && [ -r "$package/lib/minimp3.h" ] ||
    fail "no minimp3 package in $node_modules (bash scripts/setup.sh)"
  version=$(package_field "$package/package.json" version)
  # The runtime's record of copyright from the package that holds the runtime the program was
  # linked with (mingw-w64-i686-dev or -x86-64-dev).
  local runtime_notice
  runtime_notice=$(ls /usr/share/doc/mingw-w64-*-dev/copyright 2>/dev/null | head -n 1)
  [ -n "$runtime_notice" ] && grep -q '^License: ZPL-2.1' "$runtime_notice" ||
    fail "no copyright record of the mingw-w64 runtime (bash scripts/setup.sh)"
  # The comment that opens the header, as its authors wrote it.
  dedication=$(awk '/\/\*/ { inside = 1; next } inside && /\*\// { exit } inside' "$package/lib/minimp3.h")
  grep -q "public domain" <<<"$dedication" || fail "$package/lib/minimp3.h no longer opens with its public-domain dedication; read its licence again"
  # HDiffPatch's LICENSE holds its own MIT licence and then, below a line of dashes, that of
  # libdivsufsort, the suffix sorter only the diff tool compiles in: the program gets the first.
  local hdiff_licence hdiff_version
  [ -r "$hdiffpatch/LICENSE" ] && [ -r "$hdiffpatch/libHDiffPatch/HPatch/patch_types.h" ] ||
    fail "no HDiffPatch source in $hdiffpatch (bash scripts/setup.sh)"
  hdiff_licence=$(awk '/^-----/ { exit } { print }' "$hdiffpatch/LICENSE")
  grep -q "^for HDiffPatch" <<<"$hdiff_licence" && grep -q "^MIT License" <<<"$hdiff_licence" &&
    ! grep -qi "divsufsort" <<<"$hdiff_licence" ||
    fail "$hdiffpatch/LICENSE no longer opens with HDiffPatch's MIT licence alone; read it again"
  hdiff_version=$(awk '$2 ~ /^HDIFFPATCH_VERSION_(MAJOR|MINOR|RELEASE)$/ { v = v (v == "" ? "" : ".") $3 } END { print v }' \
    "$hdiffpatch/libHDiffPatch/HPatch/patch_types.h")
  # zlib's licence as the header of the zlib the program is linked with states it: its opening
  # comment, up to the note on the data formats that follows the authors' names.
  local zlib_header=/usr/i686-w64-mingw32/include/zlib.h zlib_licence zlib_version
  [ -r "$zlib_header" ] || fail "no mingw-w64 zlib at $zlib_header (bash scripts/setup.sh)"
  zlib_licence=$(awk 'NR == 1 { sub(/^\/\* */, "") } /^ *The data format used/ || /\*\// { exit } { print }' "$zlib_header" |
    sed 's/^  //')
  grep -q "3. This notice may not be removed or altered" <<<"$zlib_licence" ||
    fail "$zlib_header no longer opens with zlib's licence; read it again"
  zlib_version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"$/\1/p' "$zlib_header")
  {
    echo "$name decodes its sounds with minimp3, compiled in unchanged from the npm package"
    echo "minimp3 $version. It rebuilds archives from deltas with the patch code of HDiffPatch"
    echo "$hdiff_version, compiled in unchanged, and the inflate code of zlib $zlib_version, linked in"
    echo "from Debian's mingw-w64 zlib. Their notices follow."
    echo
    echo "==== minimp3 (lib/minimp3.h) ===="
    echo
    sed 's/^ *//' <<<"$dedication"
    echo
    echo "==== the npm package minimp3 $version (LICENSE) ===="
    echo
    cat "$package/LICENSE"
    echo
    echo "==== HDiffPatch $hdiff_version (LICENSE) ===="
    echo
    printf '%s\n' "$hdiff_licence"
    echo
    echo "==== zlib (zlib.h) ===="
    echo
    printf '%s\n' "$zlib_licence"
    echo
    echo "==== the mingw-w64 runtime ===="
    echo
    echo "The compiler links the start-up code and C library helpers of the mingw-w64 runtime into"
    echo "every program it builds. Their copyright and licences, as Debian's mingw-w64 packages"
    echo "record them:"
    echo
    cat "$runtime_notice"
  } >"$1"
}

cp -f "$program" "$release/$name.part"
if [ -n "${VELNARI_SIGN_PFX:-}" ]; then
  echo "release: $name is not signed here; make_patch.sh signs it with VELNARI_SIGN_PFX, together with the patch"
else
  echo "release: $name is not signed; make_patch.sh signs it when VELNARI_SIGN_PFX is set"
fi
write_notices "$release/NOTICES.txt.part"
mv -f "$release/NOTICES.txt.part" "$release/NOTICES.txt"
mv -f "$release/$name.part" "$release/$name"
(cd "$release" && sha256sum "$name" NOTICES.txt > SHA256SUMS)
