"""The patch list (PATCHLIST), read as the installer reads it, and the delta header it is held to.

Format 2, which make_patch.sh writes: a format line, the target version, then per archive its
name, the size and SHA-256 it has once installed and whether it ships whole, each followed by
one line per base version with that version's copy and the delta that rebuilds the archive
from it (or none):

    velnari-patch 2
    target<TAB>1.3
    archive<TAB>data.xp3<TAB>3326017024<TAB>9f86...<TAB>-
    from<TAB>1.1<TAB>3325999104<TAB>1b4f...<TAB>data.xp3.1.1.delta
    from<TAB>1.2<TAB>3326000000<TAB>77aa...<TAB>data.xp3.delta
    archive<TAB>voice.xp3<TAB>104857600<TAB>6030...<TAB>whole
    from<TAB>1.1<TAB>99999999<TAB>aaaa...<TAB>-

Format 1, which patches out there carry, is read too: per archive shipped, its name, size and
SHA-256, and for a delta the base's size and SHA-256 and the delta's name. It maps onto the
same entries (no target label; a delta line is an archive with one base of no label).

Blank and "#" lines are skipped; any other line that is not one of the forms makes the installer
refuse the whole list, and so does every rule below that parse() holds a line to.
"""
import re

from windows_names import file_problem, key

PATCHLIST = "PATCHLIST"
FORMAT_1 = "velnari-patch 1"
FORMAT_2 = "velnari-patch 2"
DELTA_SUFFIX = ".delta"
LARGEST_SIZE = (1 << 63) - 1
# The installer reads no longer list, nor one of more lines.
BYTE_LIMIT = 16 << 20
LINE_LIMIT = 10000
# What the installer's delta reader takes: HDiffPatch's compressed diff, uncompressed or zlib.
DELTA_MAGIC = b"HDIFF13&"
DELTA_COMPRESSION = (b"", b"zlib")
# A label may become part of a delta file's name.
LABEL = re.compile(r"[A-Za-z0-9._+-]{1,32}")
WHOLE, NO_WHOLE, NO_DELTA = "whole", "-", "-"


class LineError(ValueError):
    """A refusal that names its line already."""


class From:
    __slots__ = ("label", "size", "digest", "delta", "line")

    def __init__(self, label, size, digest, delta, line):
        self.label, self.size, self.digest, self.delta, self.line = label, size, digest, delta, line


class Archive:
    __slots__ = ("name", "size", "digest", "whole", "bases", "line")

    def __init__(self, name, size, digest, whole, line):
        self.name, self.size, self.digest, self.whole, self.line = name, size, digest, whole, line
        self.bases = []

    def deltas(self):
        """The delta files of this archive, each once, in order of first appearance."""
        seen = []
        for b in self.bases:
            if b.delta is not None and b.delta not in seen:
                seen.append(b.delta)
        return seen


class PatchList:
    def __init__(self, version):
        self.version, self.target, self.archives = version, "", []

    def updates(self):
        """The versions the patch updates: the base labels in order of first appearance."""
        labels = []
        for a in self.archives:
            for b in a.bases:
                if b.label not in labels:
                    labels.append(b.label)
        return labels


def label_problem(label):
    """Why a text is no version label, or None."""
    if not LABEL.fullmatch(label):
        return "is not 1 to 32 ASCII letters, digits and . _ - +"
    if label.startswith(".") or label.endswith("."):
        return "starts or ends with a dot"
    return None


def ends_with(name, suffix):
    """Letter case aside, in ASCII only, as the installer tells archives and deltas apart."""
    return len(name) > len(suffix) and name[-len(suffix):].lower() == suffix


def size_field(text):
    """A size as the installer spells it: decimal digits, no sign, no leading zero, not 0."""
    if not (1 <= len(text) <= 19 and text.isascii() and text.isdigit() and text[0] != "0"):
        return None
    return int(text) if int(text) <= LARGEST_SIZE else None


def digest_field(text):
    return text.lower() if len(text) == 64 and all(c in "0123456789abcdefABCDEF" for c in text) else None


def archive_fields(name, size_text, digest_text, what=""):
    size, digest = size_field(size_text), digest_field(digest_text)
    why = file_problem(name)
    if why:
        raise ValueError("the archive name %r %s" % (name, why))
    if not ends_with(name, ".xp3"):
        raise ValueError("the archive name %r does not end in .xp3" % name)
    if size is None:
        raise ValueError("the %ssize %r is not a decimal number of bytes" % (what, size_text))
    if digest is None:
        raise ValueError("the %sSHA-256 %r is not 64 hex digits" % (what, digest_text))
    return size, digest


def base_fields(size_text, digest_text):
    size, digest = size_field(size_text), digest_field(digest_text)
    if size is None:
        raise ValueError("the base size %r is not a decimal number of bytes" % size_text)
    if digest is None:
        raise ValueError("the base SHA-256 %r is not 64 hex digits" % digest_text)
    return size, digest


def delta_field(delta):
    why = file_problem(delta)
    if why:
        raise ValueError("the delta name %r %s" % (delta, why))
    if not ends_with(delta, DELTA_SUFFIX):
        raise ValueError("the delta name %r does not end in %s" % (delta, DELTA_SUFFIX))
    return delta


def fields(text, allowed):
    """The line's tab-separated fields, counted before it is split (a line of a million tabs
    is refused as such, not held as a million fields)."""
    tabs = text.count("\t")
    if tabs + 1 not in allowed:
        raise ValueError("%d tab-separated fields, not %s" % (tabs + 1, " or ".join(map(str, allowed))))
    return text.split("\t")


def lines_of(data):
    """(number, text) of each line to read: BOM, CR LF, blank and "#" lines as the installer
    takes them; ValueError for a list it refuses whole."""
    if len(data) > BYTE_LIMIT:
        raise ValueError("PATCHLIST holds %d bytes, past the %d the installer reads" % (len(data), BYTE_LIMIT))
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        raise ValueError("PATCHLIST is not UTF-8 text")
    lines = [line[:-1] if line.endswith("\r") else line for line in text.split("\n")]
    if lines[-1] == "" and len(lines) > 1:
        lines.pop()
    if len(lines) > LINE_LIMIT:
        raise ValueError("PATCHLIST goes on past %d lines, which the installer refuses" % LINE_LIMIT)
    return lines


def parse(data):
    """The PatchList of a PATCHLIST's bytes; ValueError names the first line the installer refuses."""
    lines = lines_of(data)
    if lines[0] not in (FORMAT_1, FORMAT_2):
        later = lines[0].startswith("velnari-patch ") and (size_field(lines[0][14:]) or 0) > 2
        raise ValueError("PATCHLIST line 1: %r, %s %r or %r" % (
            lines[0], "a later format than the installer's, not" if later else "not", FORMAT_2, FORMAT_1))
    result = PatchList(1 if lines[0] == FORMAT_1 else 2)
    read = read_format_1 if result.version == 1 else read_format_2
    seen = {}  # key of every archive and delta name: the archive it belongs to
    for number, line in enumerate(lines[1:], 2):
        if not line or line.startswith("#"):
            continue
        try:
            read(result, line, number, seen)
        except LineError:
            raise
        except ValueError as e:
            raise ValueError("PATCHLIST line %d: %s" % (number, e))
    if result.version == 2:
        finish_archive(result)
        if not result.target:
            raise ValueError("PATCHLIST has no target line")
    return result


def name_once(seen, name, owner):
    """An archive's or a delta's name: named on no earlier line, except a delta again under its own
    archive (bases with identical copies share it)."""
    earlier = seen.get(key(name))
    if earlier is not None and not (ends_with(name, DELTA_SUFFIX) and earlier is owner):
        under = ", under %s" % earlier.name if ends_with(name, DELTA_SUFFIX) and earlier is not owner else ""
        raise ValueError("%s is named on an earlier line (letter case aside)%s" % (name, under))
    seen[key(name)] = owner


def read_format_1(result, line, number, seen):
    f = fields(line, (3, 6))
    size, digest = archive_fields(f[0], f[1], f[2])
    archive = Archive(f[0], size, digest, len(f) == 3, number)
    name_once(seen, archive.name, archive)
    if len(f) == 6:
        base_size, base_digest = base_fields(f[3], f[4])
        archive.bases.append(From("", base_size, base_digest, delta_field(f[5]), number))
        name_once(seen, f[5], archive)
    result.archives.append(archive)


def finish_archive(result):
    last = result.archives[-1] if result.archives else None
    if last is not None and not last.whole and not last.bases:
        raise LineError("PATCHLIST line %d: %s does not ship whole (-) and has no from line" % (last.line, last.name))


def read_format_2(result, line, number, seen):
    kind = line.split("\t", 1)[0]
    if kind == "target":
        f = fields(line, (2,))
        if result.target:
            raise ValueError("a second target line")
        if result.archives:
            raise ValueError("the target line comes after an archive line")
        why = label_problem(f[1])
        if why:
            raise ValueError("the target label %r %s" % (f[1], why))
        result.target = f[1]
    elif kind == "archive":
        f = fields(line, (5,))
        if not result.target:
            raise ValueError("an archive line before the target line")
        finish_archive(result)
        size, digest = archive_fields(f[1], f[2], f[3])
        if f[4] not in (WHOLE, NO_WHOLE):
            raise ValueError("the source %r is neither %r nor %r" % (f[4], WHOLE, NO_WHOLE))
        archive = Archive(f[1], size, digest, f[4] == WHOLE, number)
        name_once(seen, archive.name, archive)
        result.archives.append(archive)
    elif kind == "from":
        f = fields(line, (5,))
        if not result.archives:
            raise ValueError("a from line before any archive line")
        archive = result.archives[-1]
        why = label_problem(f[1])
        if why:
            raise ValueError("the label %r %s" % (f[1], why))
        if f[1] == result.target:
            raise ValueError("the base %s is the target's label" % f[1])
        if any(b.label == f[1] for b in archive.bases):
            raise ValueError("a second from line of %s for %s" % (f[1], archive.name))
        size, digest = base_fields(f[2], f[3])
        delta = None if f[4] == NO_DELTA else delta_field(f[4])
        if delta is not None and archive.whole:
            raise ValueError("a delta for %s, which ships whole" % archive.name)
        if delta is None and not archive.whole and (size, digest) != (archive.size, archive.digest):
            raise ValueError("%s's copy is not the target's, yet it has no delta and %s does not ship whole" %
                             (f[1], archive.name))
        if delta is not None:
            name_once(seen, delta, archive)
        archive.bases.append(From(f[1], size, digest, delta, number))
    else:
        raise ValueError("%r is not a target, archive or from line" % kind[:40])


def read_varint(data, at):
    """One of the delta header's numbers: 7 bits a byte, most significant first, the top bit set
    on every byte but the last."""
    value = 0
    while True:
        if at >= len(data) or value >> 57:
            raise ValueError
        byte = data[at]
        value, at = value << 7 | byte & 0x7F, at + 1
        if not byte & 0x80:
            return value, at


def delta_header(head, length):
    """(rebuilt size, base size) a delta's header states; ValueError when the file is no delta
    the installer reads, or its parts do not add up to its length (cut short or run on)."""
    if not head.startswith(DELTA_MAGIC) or b"\0" not in head[len(DELTA_MAGIC):]:
        raise ValueError("is not a delta made by hdiffz -s")
    end = head.index(b"\0", len(DELTA_MAGIC))
    compression = head[len(DELTA_MAGIC):end]
    if compression not in DELTA_COMPRESSION:
        raise ValueError("is compressed with %s; the installer reads only zlib or none" %
                         compression.decode("ascii", "replace"))
    numbers, at = [], end + 1
    try:
        for _ in range(11):
            value, at = read_varint(head, at)
            numbers.append(value)
    except ValueError:
        raise ValueError("has a damaged header")
    # new size, old size, copy count, then four parts, each as (size, compressed size or 0)
    parts = sum(packed or plain for plain, packed in zip(numbers[3::2], numbers[4::2]))
    if at + parts != length:
        raise ValueError("holds %d bytes where its header accounts for %d: it is cut short or damaged" %
                         (length, at + parts))
    return numbers[0], numbers[1]
