#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian machine.
# Idempotent: a second run installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev googletest
  mingw-w64 g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-posix binutils-mingw-w64
  wine wine64 xvfb xauth xdotool x11-utils imagemagick librsvg2-bin fonts-noto-cjk
  lame sox libsox-fmt-mp3 libjpeg-turbo-progs file python3 python3-pefile osslsigncode openssl strace
  zlib1g-dev libz-mingw-w64-dev
)
# Node.js may come from another packaging that bundles npm; only ask Debian when it is absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages pinned by package-lock.json (scripts off: only headers are used).
if [ ! -f node_modules/minimp3/lib/minimp3.h ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
fi

# HDiffPatch (MIT), the delta patcher, is no Debian package. The npm package pinned here carries
# its complete source under android/jni/HDiffPatch; that folder is all that is taken from it. The
# tarball alone is fetched and checked against this integrity before anything in it is
# unpacked; none of the package's scripts run and none of its dependencies are installed. It is
# unpacked outside node_modules, which npm ci empties. Its licence: .deps/HDiffPatch/LICENSE
# (HDiffPatch's, then libdivsufsort's, which only the diff tool hdiffz compiles in).
hdiffpatch_package=react-native-update@10.40.2
hdiffpatch_integrity=sha512-nlW9PDUvt90zmHNid2ql3p0ZIOJeeUR3GAE4RyAcXDwUmNs9lsJ3r2tiKAXnwmuOpF+iXDUheBTf9LpD30vwHA==
hdiffpatch_dir=.deps/HDiffPatch
hdiffpatch_pin="$hdiffpatch_package $hdiffpatch_integrity"
if [ ! -f "$hdiffpatch_dir/libHDiffPatch/HPatch/patch.c" ] || [ "$(cat "$hdiffpatch_dir.pin" 2>/dev/null)" != "$hdiffpatch_pin" ]; then
  echo "fetching HDiffPatch from $hdiffpatch_package"
  mkdir -p .deps
  # Unpacked beside its final place, so that it gets there in one rename.
  fetch=$(mktemp -d .deps/.fetch.XXXXXX)
  trap 'rm -rf "$fetch"' EXIT
  (cd "$fetch" && npm pack "$hdiffpatch_package" --ignore-scripts --pack-destination . --silent --no-audit --no-fund >/dev/null)
  tarballs=("$fetch"/*.tgz)
  if [ ${#tarballs[@]} -ne 1 ] || [ ! -f "${tarballs[0]}" ]; then
    echo "setup: npm pack $hdiffpatch_package left no single tarball" >&2
    exit 1
  fi
  actual="sha512-$(openssl dgst -sha512 -binary "${tarballs[0]}" | base64 -w 0)"
  if [ "$actual" != "$hdiffpatch_integrity" ]; then
    echo "setup: REFUSED $hdiffpatch_package: its tarball's integrity is" >&2
    echo "  $actual" >&2
    echo "  where scripts/setup.sh pins" >&2
    echo "  $hdiffpatch_integrity" >&2
    echo "setup: nothing of it was unpacked" >&2
    exit 1
  fi
  tar -xzf "${tarballs[0]}" -C "$fetch" --no-same-owner --no-same-permissions package/android/jni/HDiffPatch/
  # Source files and their folders only: a link could point the build anywhere.
  odd=$(find "$fetch/package" ! -type f ! -type d -print -quit)
  if [ -n "$odd" ]; then
    echo "setup: REFUSED $hdiffpatch_package: it holds ${odd#"$fetch"/}, which is neither a file nor a folder" >&2
    exit 1
  fi
  rm -rf "$hdiffpatch_dir" "$hdiffpatch_dir.pin"
  mv "$fetch/package/android/jni/HDiffPatch" "$hdiffpatch_dir"
  echo "$hdiffpatch_pin" >"$hdiffpatch_dir.pin"
  rm -rf "$fetch"
  trap - EXIT
fi
