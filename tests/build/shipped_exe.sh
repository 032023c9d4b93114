#!/usr/bin/env bash
# The shipped i686 program is a PE32 GUI executable that is large-address-aware (4 GiB of address
# space on 64-bit Windows, where Wine's Unix side shares the 2 GiB otherwise; see README), and it
# and the x86_64 program the tests run
# import statically only from KnownDLLs and nothing newer than Windows 7, load the other system
# DLLs they use late (bcrypt, d2d1, dwrite, winmm) through delay-load thunks that are all there
# (a slot without its thunk is a call to address 0), and carry no library but Windows' own and
# minimp3: no crypto library and no POSIX threads layer, whose licences would travel with them.
set -euo pipefail
exe="$VELNARI_WIN32/VelnariPatchSetup.exe"
desc=$(file -b "$exe")
echo "$desc"
case "$desc" in
  "PE32 executable (GUI) Intel 80386"*) ;;
  *) echo "not a PE32 GUI executable: $desc" >&2; exit 1 ;;
esac
exec /usr/bin/python3 - "$VELNARI_SOURCE/cmake/delay_load" "$exe" "$VELNARI_WIN64/VelnariPatchSetup.exe" <<'PY'
import glob
import os
import struct
import sys
import pefile

def_dir = sys.argv.pop(1)

# Windows loads a KnownDLL only from the system folder. Any other DLL in the import table is
# looked for in the program's own folder first, before the program's first line could limit
# the search, so those are loaded at run time from the system folder instead. These names are
# KnownDLLs from Windows 7 to Windows 11 alike (combase and shcore are not on Windows 7; urlmon,
# wininet, iertutil, usp10 and lpk no longer are).
known_dlls = {
    "advapi32", "clbcatq", "comdlg32", "difxapi", "gdi32", "imagehlp", "imm32", "kernel32", "msctf", "msvcrt",
    "normaliz", "nsi", "ole32", "oleaut32", "psapi", "rpcrt4", "sechost", "setupapi", "shell32", "shlwapi",
    "user32", "wldap32", "ws2_32",
}
# Windows 7's own export lists cannot be read here. These are the later functions this program
# or its runtime would reach for: the DLL search calls (Windows 8, or Windows 7 only with its
# update KB2533623, so the program resolves them at run time) and the Windows 8 clock and file
# calls that newer runtimes pick.
newer_than_windows7 = {
    "SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory", "GetSystemTimePreciseAsFileTime",
    "CreateFile2", "GetCurrentThreadStackLimits", "SetThreadDescription", "GetThreadDescription",
}

# What the system DLLs the program loads from the system folder itself are called.
delay_loaded = {"bcrypt", "d2d1", "dwrite", "winmm"}
# Traces that a static library left in the program: its source paths and its own messages.
foreign = [b"libgcrypt", b"gpg-error", b"winpthreads", b"Libgcrypt"]

# What the program calls late, from the .def files the delay-load libraries are made from.
wanted = {}
for def_file in glob.glob(os.path.join(def_dir, "*.def")):
    text = open(def_file).read()
    dll = text.split('LIBRARY "', 1)[1].split('"', 1)[0].lower()
    exports = text.split("\nEXPORTS", 1)[1].split()
    wanted[dll] = {e.split("@")[0] for e in exports if not e.startswith(";")}


def in_code(pe, va):
    rva = va - pe.OPTIONAL_HEADER.ImageBase
    return any(s.Characteristics & 0x20000000 and s.VirtualAddress <= rva < s.VirtualAddress + s.Misc_VirtualSize
               for s in pe.sections)


def delay_imports(pe):
    """{dll: {function: slot value in the file}}. GNU ld leaves the delay-import data directory
    empty, so its descriptors are found by their contents: 32-byte records with the RVA flag set,
    a DLL name, and name and address tables that lie in the image."""
    wide = pe.OPTIONAL_HEADER.Magic == 0x20B
    word, size = ("<Q", 8) if wide else ("<I", 4)
    data = pe.__data__
    def at(rva, fmt):
        return struct.unpack_from(fmt, data, pe.get_offset_from_rva(rva))[0]
    def text(rva):
        return pe.get_string_at_rva(rva).decode("ascii")
    found = {}
    for section in pe.sections:
        raw = section.get_data()
        for o in range(0, len(raw) - 32, 4):
            attrs, name, module, iat, names = struct.unpack_from("<5I", raw, o)
            if attrs != 1 or not name or not iat or not names:
                continue
            try:
                dll = text(name).lower()
                if not dll.endswith(".dll") or dll in found or not at(names, word):
                    continue
                functions, i = {}, 0
                while True:
                    entry = at(names + size * i, word)
                    if not entry:
                        break
                    if entry >> (63 if wide else 31):
                        function = "#%d" % (entry & 0xFFFF)
                    else:
                        function = text(entry + 2)
                    functions[function] = at(iat + size * i, word)
                    i += 1
            except (pefile.PEFormatError, UnicodeDecodeError, struct.error, TypeError):
                continue
            found[dll] = functions
    return found


problems = []
for path in sys.argv[1:]:
    pe = pefile.PE(path)
    data = open(path, "rb").read()
    # Only the shipped program: the x86_64 one, which the tests run, is built with the POSIX
    # thread model for GoogleTest.
    for trace in foreign if path == sys.argv[1] else []:
        if trace in data:
            problems.append("%s: holds %s, a library that must not be linked in" % (path, trace.decode()))
    print(path)
    late = delay_imports(pe)
    for dll, functions in sorted(late.items()):
        print("  loads late %s: %s" % (dll, " ".join(sorted(functions))))
        if not dll.endswith(".dll") or dll[:-4] not in delay_loaded:
            problems.append("%s: loads %s late, which the program does not load from the system folder" % (path, dll))
    for dll, names in sorted(wanted.items()):
        for name in sorted(names):
            if name not in late.get(dll, {}):
                problems.append("%s: %s!%s is not in a delay-import table" % (path, dll, name))
    for dll, functions in late.items():
        for name, slot in sorted(functions.items()):
            # The slot starts out at the thunk that loads the DLL on the first call; a slot of 0, or
            # one that points at no code, is a call into nothing.
            if not in_code(pe, slot):
                problems.append("%s: the delay-import slot of %s!%s holds %#x, not a thunk: "
                                "its first call would jump there" % (path, dll, name, slot))
    if path == sys.argv[1]:
        large = bool(pe.FILE_HEADER.Characteristics & 0x0020)
        print("  large-address-aware: %s" % ("yes" if large else "no"))
        if not large:
            problems.append("%s: not large-address-aware: 2 GiB of address space" % path)
    header = pe.OPTIONAL_HEADER
    for what, version in (("operating system", (header.MajorOperatingSystemVersion, header.MinorOperatingSystemVersion)),
                          ("subsystem", (header.MajorSubsystemVersion, header.MinorSubsystemVersion))):
        print("  %s version %d.%d" % ((what,) + version))
        if version > (6, 1):
            problems.append("%s: %s version %d.%d is newer than Windows 7" % ((path, what) + version))
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode().lower()
        print("  imports " + dll)
        if not dll.endswith(".dll") or dll[:-4] not in known_dlls:
            problems.append("%s: imports %s, which is not a KnownDLL" % (path, dll))
        for function in entry.imports:
            name = function.name.decode() if function.name else ""
            if name in newer_than_windows7:
                problems.append("%s: imports %s!%s, which is newer than Windows 7" % (path, dll, name))
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
