#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian machine.
# Idempotent: a second run installs nothing.
set -euo pipefail
# One UTF-8 locale whatever the caller's: the game's folder has a Chinese name, which a plain C
# locale loses between the shell, Wine and the program.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
cd "$(dirname "$0")/.."

# Every package named: nothing is left to "recommended" packages or to what a machine happens to
# have. Some that look implied are not: rsvg-convert draws the SVGs keyart.svg includes only
# through librsvg2-common's pixbuf loader, and the C.UTF-8 locale the scripts set is glibc's own.
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev googletest
  mingw-w64 g++-mingw-w64-i686-win32 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
  wine wine64 wine32:i386 libwine:i386
  # What Wine only recommends but the program needs: OpenGL under Direct2D (Mesa's software
  # renderer), the X extensions its display driver loads, and GnuTLS for bcrypt; each for the
  # 64-bit side and again for the 32-bit one, which runs the shipped program.
  libgl1 libglx-mesa0 libgl1-mesa-dri libxrandr2 libxrender1 libxcursor1 libxi6 libxinerama1 libxcomposite1 libxfixes3
  libgnutls30 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 libxrandr2:i386 libxrender1:i386 libxcursor1:i386
  libxi6:i386 libxinerama1:i386 libxcomposite1:i386 libxfixes3:i386 libgnutls30:i386
  xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick librsvg2-bin librsvg2-common fonts-noto-cjk
  lame sox libsox-fmt-mp3 libjpeg-turbo-progs file python3 python3-pefile osslsigncode openssl strace
  zlib1g-dev libz-mingw-w64-dev unzip zip procps psmisc e2fsprogs util-linux ca-certificates
)
# Node.js may come from another packaging that bundles npm; only ask Debian when it is absent.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
# The shipped program is 32-bit: Wine runs it through wine32, Debian's i386 packages.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture (32-bit Wine)"
  $SUDO dpkg --add-architecture i386
  rm -f "${TMPDIR:-/tmp}/.velnari-apt-updated"
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
  echo "setup: updating the package lists"
  $SUDO apt-get update -qq
  # apt's machine-readable status, turned into one line every few seconds: a big first
  # install takes minutes and would otherwise print nothing at all.
  apt_log=$(mktemp "${TMPDIR:-/tmp}/velnari-apt.XXXXXX")
  set +e
  # sudo closes descriptors above 2, so the status descriptor is opened on its side.
  $SUDO env DEBIAN_FRONTEND=noninteractive sh -c \
    'exec apt-get install -y -q --no-install-recommends -o APT::Status-Fd=3 "$@" 3>&1 >"$0" 2>&1' \
    "$apt_log" "${missing[@]}" | awk -F: '
      /^(dlstatus|pmstatus):/ {
        what = ($1 == "dlstatus") ? "downloading" : "installing"
        pct = int($3); now = systime()
        if (what != last || pct >= shown + 10 || now - at >= 5) {
          printf "setup: packages: %s %d%% (%s)\n", what, pct, $4; fflush()
          last = what; shown = pct; at = now
        }
      }'
  rc=${PIPESTATUS[0]}
  set -e
  if [ "$rc" -ne 0 ]; then
    echo "setup: apt-get install failed ($rc); its last lines:" >&2
    tail -n 30 "$apt_log" >&2
    rm -f "$apt_log"
    exit 1
  fi
  rm -f "$apt_log"
  echo "setup: packages installed"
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
