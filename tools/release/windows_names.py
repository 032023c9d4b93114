"""File names as the installer takes them, for the publisher's scripts (the installer's own rules
are patch/file_names.cpp; tests/build/patch_folder.sh checks that both hold the same ranges).

    windows_names.py create NAME   prints why Windows cannot create a file or folder of that name,
                                   or nothing
    windows_names.py file NAME     the same for a name the installer installs or reads by (an
                                   archive or a delta): it must also mean that one file only

Exit status 0 either way; 2 for a wrong call.
"""
import os
import sys

# NTFS holds 255 UTF-16 units in a name; the installer's temp file adds ".hgtmp" to an archive's.
LONGEST_NAME = 249
RESERVED = '<>:"/\\|?*'
DEVICES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"} | \
    {p + d for p in ("COM", "LPT") for d in "0123456789\u00b9\u00b2\u00b3"}

# Windows compares names by an upper-case table each volume carries (NTFS writes the one of the
# Windows that formatted it; FAT, exFAT and network shares have others), so letters with case
# outside ASCII may or may not be one file in a player's game folder. The installer refuses them;
# these are the code points past ASCII that Unicode 14 gives an upper or lower form or a cased
# letter category, the same ranges as the installer's.
CASED_RANGES = [
    (0x00B5, 0x00B5), (0x00C0, 0x00D6), (0x00D8, 0x00F6), (0x00F8, 0x01BA), (0x01BC, 0x01BF), (0x01C4, 0x0293),
    (0x0295, 0x02AF), (0x0345, 0x0345), (0x0370, 0x0373), (0x0376, 0x0377), (0x037B, 0x037D), (0x037F, 0x037F),
    (0x0386, 0x0386), (0x0388, 0x038A), (0x038C, 0x038C), (0x038E, 0x03A1), (0x03A3, 0x03F5), (0x03F7, 0x0481),
    (0x048A, 0x052F), (0x0531, 0x0556), (0x0560, 0x0588), (0x10A0, 0x10C5), (0x10C7, 0x10C7), (0x10CD, 0x10CD),
    (0x10D0, 0x10FA), (0x10FD, 0x10FF), (0x13A0, 0x13F5), (0x13F8, 0x13FD), (0x1C80, 0x1C88), (0x1C90, 0x1CBA),
    (0x1CBD, 0x1CBF), (0x1D00, 0x1D2B), (0x1D6B, 0x1D77), (0x1D79, 0x1D9A), (0x1E00, 0x1F15), (0x1F18, 0x1F1D),
    (0x1F20, 0x1F45), (0x1F48, 0x1F4D), (0x1F50, 0x1F57), (0x1F59, 0x1F59), (0x1F5B, 0x1F5B), (0x1F5D, 0x1F5D),
    (0x1F5F, 0x1F7D), (0x1F80, 0x1FB4), (0x1FB6, 0x1FBC), (0x1FBE, 0x1FBE), (0x1FC2, 0x1FC4), (0x1FC6, 0x1FCC),
    (0x1FD0, 0x1FD3), (0x1FD6, 0x1FDB), (0x1FE0, 0x1FEC), (0x1FF2, 0x1FF4), (0x1FF6, 0x1FFC), (0x2102, 0x2102),
    (0x2107, 0x2107), (0x210A, 0x2113), (0x2115, 0x2115), (0x2119, 0x211D), (0x2124, 0x2124), (0x2126, 0x2126),
    (0x2128, 0x2128), (0x212A, 0x212D), (0x212F, 0x2134), (0x2139, 0x2139), (0x213C, 0x213F), (0x2145, 0x2149),
    (0x214E, 0x214E), (0x2160, 0x217F), (0x2183, 0x2184), (0x24B6, 0x24E9), (0x2C00, 0x2C7B), (0x2C7E, 0x2CE4),
    (0x2CEB, 0x2CEE), (0x2CF2, 0x2CF3), (0x2D00, 0x2D25), (0x2D27, 0x2D27), (0x2D2D, 0x2D2D), (0xA640, 0xA66D),
    (0xA680, 0xA69B), (0xA722, 0xA76F), (0xA771, 0xA787), (0xA78B, 0xA78E), (0xA790, 0xA7CA), (0xA7D0, 0xA7D1),
    (0xA7D3, 0xA7D3), (0xA7D5, 0xA7D9), (0xA7F5, 0xA7F6), (0xA7FA, 0xA7FA), (0xAB30, 0xAB5A), (0xAB60, 0xAB68),
    (0xAB70, 0xABBF), (0xFB00, 0xFB06), (0xFB13, 0xFB17), (0xFF21, 0xFF3A), (0xFF41, 0xFF5A),
    (0x10400, 0x1044F), (0x104B0, 0x104D3), (0x104D8, 0x104FB), (0x10570, 0x1057A), (0x1057C, 0x1058A),
    (0x1058C, 0x10592), (0x10594, 0x10595), (0x10597, 0x105A1), (0x105A3, 0x105B1), (0x105B3, 0x105B9),
    (0x105BB, 0x105BC), (0x10C80, 0x10CB2), (0x10CC0, 0x10CF2), (0x118A0, 0x118DF), (0x16E40, 0x16E7F),
    (0x1D400, 0x1D454), (0x1D456, 0x1D49C), (0x1D49E, 0x1D49F), (0x1D4A2, 0x1D4A2), (0x1D4A5, 0x1D4A6),
    (0x1D4A9, 0x1D4AC), (0x1D4AE, 0x1D4B9), (0x1D4BB, 0x1D4BB), (0x1D4BD, 0x1D4C3), (0x1D4C5, 0x1D505),
    (0x1D507, 0x1D50A), (0x1D50D, 0x1D514), (0x1D516, 0x1D51C), (0x1D51E, 0x1D539), (0x1D53B, 0x1D53E),
    (0x1D540, 0x1D544), (0x1D546, 0x1D546), (0x1D54A, 0x1D550), (0x1D552, 0x1D6A5), (0x1D6A8, 0x1D6C0),
    (0x1D6C2, 0x1D6DA), (0x1D6DC, 0x1D6FA), (0x1D6FC, 0x1D714), (0x1D716, 0x1D734), (0x1D736, 0x1D74E),
    (0x1D750, 0x1D76E), (0x1D770, 0x1D788), (0x1D78A, 0x1D7A8), (0x1D7AA, 0x1D7C2), (0x1D7C4, 0x1D7CB),
    (0x1DF00, 0x1DF09), (0x1DF0B, 0x1DF1E), (0x1E900, 0x1E943),
]


def has_letter_case(c):
    """Whether the character has letter case (ASCII letters included)."""
    n = ord(c)
    if n < 0x80:
        return c.isalpha()
    lo, hi = 0, len(CASED_RANGES)
    while lo < hi:
        mid = (lo + hi) // 2
        if CASED_RANGES[mid][1] < n:
            lo = mid + 1
        else:
            hi = mid
    return lo < len(CASED_RANGES) and CASED_RANGES[lo][0] <= n


def ascii_upper(text):
    return "".join(c.upper() if c.isascii() else c for c in text)


def key(name):
    """The name as every Windows file system compares it, for names file_problem allows."""
    return ascii_upper(name)


def create_problem(name):
    """Why Windows cannot create a file or folder of that name, or None. Explorer stops unpacking
    at such a name, or makes a different one, so the installer would miss the file."""
    if not name:
        return "is empty"
    if any(0xD800 <= ord(c) <= 0xDFFF for c in name):
        return "is not UTF-8 text"
    if any(c in RESERVED for c in name):
        return 'holds one of the characters <>:"/\\|?*'
    if any(ord(c) < 0x20 or c == "\x7f" for c in name):
        return "holds a control character"
    if name[-1] in ". ":
        return "ends in a dot or a space"
    # A device name stays a device with any extension after it, and with spaces before that.
    stem = name.split(".")[0].rstrip(" ")
    if ascii_upper(stem) in DEVICES:
        return "is the Windows device name %s" % stem
    return None


def file_problem(name):
    """create_problem, and what would let the name stand for another file in the game folder."""
    why = create_problem(name)
    if why:
        return why
    if len(name.encode("utf-16-le")) // 2 > LONGEST_NAME:
        return "is longer than %d UTF-16 units (the installer's temp file adds 6 to the 255 NTFS holds)" % LONGEST_NAME
    if any(a == "~" and b.isascii() and b.isdigit() for a, b in zip(name, name[1:])):
        return "has the form of a Windows short name (~ and a digit), which can stand for another file"
    cased = [c for c in name if ord(c) >= 0x80 and has_letter_case(c)]
    if cased:
        return ("holds %s, a letter with case outside ASCII, which each disk compares its own way; "
                "use ASCII letters or letters without case" % cased[0])
    return None


def main(argv):
    if len(argv) != 3 or argv[1] not in ("create", "file"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        name = os.fsencode(argv[2]).decode("utf-8")
    except UnicodeDecodeError:
        print("is not UTF-8 text")
        return 0
    why = (create_problem if argv[1] == "create" else file_problem)(name)
    if why:
        print(why)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
