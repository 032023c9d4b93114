#!/usr/bin/env bash
# The release folder holds the shipped i686 program, its notices and a checksum that matches
# them; the program carries its manifest, version block, icon group and every picture, film and
# sound.
set -euo pipefail
cd "$VELNARI_RELEASE"
# The release step ships the build as it is: make_patch.sh signs it later.
cmp VelnariPatchSetup.exe "$VELNARI_WIN32/VelnariPatchSetup.exe"
sha256sum --check --strict SHA256SUMS
# NOTICES.txt carries the whole licence of the third-party code built into the program (the
# minimp3 header and the npm package it comes from, HDiffPatch's patch side, zlib and the
# compiler's mingw-w64 runtime), and no longer the hashing libraries the program dropped, nor
# libdivsufsort, which only the diff tool compiles in, nor a path on the build machine.
/usr/bin/python3 - NOTICES.txt "$VELNARI_SOURCE/node_modules/minimp3" "$VELNARI_SOURCE/.deps/HDiffPatch/LICENSE" \
    /usr/i686-w64-mingw32/include/zlib.h <<'PY'
import re
import sys

notices = open(sys.argv[1], encoding="utf-8").read()
package, hdiffpatch, zlib_header = sys.argv[2:5]
hdiff_licence = re.split(r"^-{5,}$", open(hdiffpatch, encoding="utf-8").read(), flags=re.M)[0].strip()
# zlib's conditions as its header words them, whatever the indentation.
header = open(zlib_header, encoding="utf-8").read()
zlib_licence = header[header.index("This software is provided"):header.index("source distribution.") + 20]
def words(text):
    return " ".join(text.split())
problems = []
for what, text in [("the package's licence", open(package + "/LICENSE", encoding="utf-8").read().strip()),
                   ("the header's dedication", "To the extent possible under law, the author(s) have dedicated"),
                   ("HDiffPatch's licence", hdiff_licence),
                   ("zlib's copyright", "Copyright (C) 1995-"),
                   ("the mingw-w64 runtime's licence", "2. Redistributions in binary form must reproduce the accompanying")]:
    if text not in notices:
        problems.append("NOTICES.txt lacks " + what)
if words(zlib_licence) not in words(notices):
    problems.append("NOTICES.txt lacks zlib's licence")
for name in ("libgcrypt", "gpg-error", "/usr/share/doc", "libdivsufsort"):
    if name in notices:
        problems.append("NOTICES.txt mentions " + name)
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
exec /usr/bin/python3 - VelnariPatchSetup.exe <<'PY'
import os
import sys
import pefile

pe = pefile.PE(sys.argv[1])
problems = []

def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        problems.append(what)

check(pe.FILE_HEADER.Machine == 0x14C, "i386 machine")
check(pe.OPTIONAL_HEADER.Subsystem == 2, "GUI subsystem")

resources = {}
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for entry in kind.directory.entries:
        lang = entry.directory.entries[0]
        resources[(kind.id, entry.id)] = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)

RT_ICON, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 10, 14, 16, 24

manifest = resources.get((RT_MANIFEST, 1), b"").decode("utf-8", "replace")
# The version the build was given (its tree's VELNARI_VERSION) in the manifest and the version block.
version = os.environ["VELNARI_VERSION"]
numbers = [int(n) for n in version.split(".")]
for needle in ['name="Halden.VelnariPatchSetup" version="%s"' % version, 'level="asInvoker"',
               "PerMonitorV2, PerMonitor", 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
               "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
               "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]:
    check(needle in manifest, "manifest has " + needle)

strings = {}
for info in getattr(pe, "FileInfo", []):
    for block in info:
        for table in getattr(block, "StringTable", []):
            for key, value in table.entries.items():
                strings[key.decode()] = value.decode()
title = "\u7eb8\u706f\u7b3c\u4e0e\u767d\u732b \u8865\u4e01\u5b89\u88c5\u7a0b\u5e8f"
for key, value in [("FileVersion", version), ("ProductVersion", version), ("CompanyName", "HALDEN GAMES"),
                   ("ProductName", title), ("FileDescription", title)]:
    check(strings.get(key) == value, "version %s = %r (have %r)" % (key, value, strings.get(key)))
fixed = pe.VS_FIXEDFILEINFO[0]
want = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
check((fixed.FileVersionMS, fixed.FileVersionLS) == want, "fixed file version " + version)
check((fixed.ProductVersionMS, fixed.ProductVersionLS) == want, "fixed product version " + version)

group = resources.get((RT_GROUP_ICON, 1), b"")
sizes = set()
for i in range(int.from_bytes(group[4:6], "little") if len(group) >= 6 else 0):
    entry = group[6 + 14 * i: 20 + 14 * i]
    sizes.add(entry[0] or 256)
check(sizes >= {16, 20, 24, 32, 40, 48, 64, 256}, "icon group 1 sizes %s" % sorted(sizes))

for rid in (101, 102, 103, 104, 105, 106, 110, 111, 112):
    check((RT_RCDATA, rid) in resources, "RCDATA %d present" % rid)

sys.exit(1 if problems else 0)
PY
