"""A patch folder's zip: written, read back against its SHA256SUMS, and unpacked safely.

    patch_zip.py make ZIP FOLDER NAME...    zip FOLDER as the one folder inside, holding the files
                                            NAME... in that order
    patch_zip.py verify ZIP FOLDER_NAME [SUMS]
                                            the zip holds that one folder and nothing else, its
                                            SHA256SUMS (byte for byte SUMS, when given) lists every
                                            other file in it, and each file hashes as listed
    patch_zip.py check FOLDER               the same for an unpacked folder
    patch_zip.py unpack ZIP DEST            unpack into DEST, refusing members that would land
                                            outside it; prints the one folder's name

A patch passes only if the installer would take it: SHA256SUMS lists exactly the other files,
in the installer's line format, and a PATCHLIST, when there is one (a patch that ships deltas),
reads as the installer reads it and agrees with the files beside it. Names are stored as UTF-8
(Explorer reads them so). On a terminal each file's progress is shown on standard error;
otherwise only problems are printed, and check adds one line on standard output saying what a
PATCHLIST holds.
"""
import hashlib
import os
import sys
import zipfile
import zlib

from windows_names import file_problem, key

CHUNK = 4 << 20
SHOW = os.isatty(2)


def progress(text, done=None, size=None):
    if not SHOW:
        return
    if done is None:
        sys.stderr.write("%s\n" % text)
    elif size:
        sys.stderr.write("\r%s %3d%%" % (text, done * 100 // size))
        if done >= size:
            sys.stderr.write("\n")
    sys.stderr.flush()


def make(target, folder, names):
    base = os.path.basename(folder)
    with zipfile.ZipFile(target, "x", zipfile.ZIP_DEFLATED) as z:
        z.write(folder, base + "/")
        for i, name in enumerate(names, 1):
            path = os.path.join(folder, name)
            info = zipfile.ZipInfo.from_file(path, base + "/" + name, strict_timestamps=False)
            info.compress_type = zipfile.ZIP_DEFLATED
            label = "  zipping %d/%d %s" % (i, len(names), name)
            done = 0
            with open(path, "rb") as src, z.open(info, "w") as dst:
                while chunk := src.read(CHUNK):
                    dst.write(chunk)
                    done += len(chunk)
                    progress(label, done, info.file_size)


def parse_sums(data):
    """{name: digest} of a SHA256SUMS as the installer reads it; ValueError names a bad line."""
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        raise ValueError("SHA256SUMS is not UTF-8 text")
    sums, seen = {}, set()
    for number, line in enumerate(text.splitlines(), 1):
        if number > LINE_LIMIT:
            raise ValueError("SHA256SUMS goes on past %d lines, which the installer refuses" % LINE_LIMIT)
        digest, rest = line[:64], line[64:]
        if len(digest) != 64 or any(c not in "0123456789abcdefABCDEF" for c in digest) or \
                rest[:1] != " " or rest[1:2] not in (" ", "*") or not rest[2:]:
            raise ValueError("SHA256SUMS line %d is not a checksum line" % number)
        name = rest[2:]
        # The installer opens archives and deltas by these names.
        why = file_problem(name) if ends_with(name, ".xp3") or ends_with(name, DELTA_SUFFIX) else None
        if why:
            raise ValueError("SHA256SUMS line %d: the name %r %s" % (number, name, why))
        if key(name) in seen:
            raise ValueError("SHA256SUMS line %d: %s is named on an earlier line (letter case aside)" % (number, name))
        seen.add(key(name))
        sums[name] = digest.lower()
    return sums


class Digests:
    """SHA-256 of a patch's files ({name: size}), each read once however often it is asked for:
    an archive of gigabytes is checked against SHA256SUMS and against PATCHLIST."""

    def __init__(self, files, read):
        self.files, self.read, self.known = files, read, {}

    def __call__(self, name, label=None):
        if name not in self.known:
            label = label or "  checking %s" % name
            digest = hashlib.sha256()
            done = 0
            with self.read(name) as src:
                while chunk := src.read(CHUNK):
                    digest.update(chunk)
                    done += len(chunk)
                    progress(label, done, self.files[name])
            self.known[name] = digest.hexdigest()
        return self.known[name]


def check_listed(files, read, digests):
    """Problems of a patch's files ({name: size}) against its SHA256SUMS; read(name) opens one."""
    if "SHA256SUMS" not in files:
        return ["there is no SHA256SUMS"]
    with read("SHA256SUMS") as f:
        try:
            sums = parse_sums(f.read())
        except ValueError as e:
            return [str(e)]
    problems = ["%s is not listed in SHA256SUMS" % n for n in sorted(set(files) - set(sums) - {"SHA256SUMS"})]
    problems += ["%s is listed in SHA256SUMS but missing" % n for n in sorted(set(sums) - set(files))]
    listed = [n for n in files if n in sums]
    for i, name in enumerate(listed, 1):
        if digests(name, "  checking %d/%d %s" % (i, len(listed), name)) != sums[name]:
            problems.append("%s does not match its line in SHA256SUMS" % name)
    return problems


# The patch list, read as the installer reads it: a format line, then per archive its name, the
# size and SHA-256 it has once installed and, when it is rebuilt from the player's copy, that
# copy's size and SHA-256 and the delta file's name. Blank and "#" lines are skipped; any other
# line that is not one of the two forms makes the installer refuse the whole list.
PATCHLIST = "PATCHLIST"
FORMAT_LINE = "velnari-patch 1"
DELTA_SUFFIX = ".delta"
LARGEST_SIZE = (1 << 63) - 1
# The installer reads no list of more lines, nor a line of more fields than six.
LINE_LIMIT = 10000
# What the installer's delta reader takes: HDiffPatch's compressed diff, uncompressed or zlib.
DELTA_MAGIC = b"HDIFF13&"
DELTA_COMPRESSION = (b"", b"zlib")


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


def parse_line(text):
    """(name, size, sha256, base size, base sha256, delta name), the last three None for an
    archive shipped whole; ValueError says what is wrong."""
    tabs = text.count("\t")
    if tabs not in (2, 5):
        raise ValueError("%d tab-separated fields, not 3 or 6" % (tabs + 1))
    fields = text.split("\t")
    name, size, digest = fields[0], size_field(fields[1]), digest_field(fields[2])
    why = file_problem(name)
    if why:
        raise ValueError("the archive name %r %s" % (name, why))
    if not ends_with(name, ".xp3"):
        raise ValueError("the archive name %r does not end in .xp3" % name)
    if size is None:
        raise ValueError("the size %r is not a decimal number of bytes" % fields[1])
    if digest is None:
        raise ValueError("the SHA-256 %r is not 64 hex digits" % fields[2])
    if len(fields) == 3:
        return name, size, digest, None, None, None
    base_size, base_digest, delta = size_field(fields[3]), digest_field(fields[4]), fields[5]
    if base_size is None:
        raise ValueError("the base size %r is not a decimal number of bytes" % fields[3])
    if base_digest is None:
        raise ValueError("the base SHA-256 %r is not 64 hex digits" % fields[4])
    why = file_problem(delta)
    if why:
        raise ValueError("the delta name %r %s" % (delta, why))
    if not ends_with(delta, DELTA_SUFFIX):
        raise ValueError("the delta name %r does not end in %s" % (delta, DELTA_SUFFIX))
    return name, size, digest, base_size, base_digest, delta


def parse_patchlist(data):
    """The lines of a PATCHLIST, in order; ValueError names the first line the installer refuses."""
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
    if lines[0] != FORMAT_LINE:
        later = lines[0].startswith("velnari-patch ") and (size_field(lines[0][14:]) or 0) > 1
        raise ValueError("PATCHLIST line 1: %r, %s %r" % (
            lines[0], "a later format than the installer's" if later else "not", FORMAT_LINE))
    entries, seen = [], set()
    for number, line in enumerate(lines[1:], 2):
        if not line or line.startswith("#"):
            continue
        try:
            entry = parse_line(line)
        except ValueError as e:
            raise ValueError("PATCHLIST line %d: %s" % (number, e))
        for name in (entry[0], entry[5]):
            if name is not None and key(name) in seen:
                raise ValueError("PATCHLIST line %d: %s is named on an earlier line (letter case aside)" % (number, name))
            if name is not None:
                seen.add(key(name))
        entries.append(entry)
    return entries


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


def check_patchlist(files, read, digests):
    """Problems of a patch's files ({name: size}) against its PATCHLIST, and a line saying what
    the list holds (None without one)."""
    archives = [n for n in files if ends_with(n, ".xp3")]
    deltas = [n for n in files if ends_with(n, DELTA_SUFFIX)]
    if PATCHLIST not in files:
        return ["%s lies in the folder, but there is no PATCHLIST to say what it rebuilds" % n for n in deltas], None
    with read(PATCHLIST) as f:
        try:
            entries = parse_patchlist(f.read())
        except ValueError as e:
            return [str(e)], None
    problems = []
    present = {key(n): n for n in files}
    whole = {key(e[0]) for e in entries if e[5] is None}
    rebuilt = {key(e[0]) for e in entries if e[5] is not None}
    named_deltas = {key(e[5]) for e in entries if e[5] is not None}
    for name, size, digest, base_size, base_digest, delta in entries:
        if delta is None:
            found = present.get(key(name))
            if found is None:
                problems.append("PATCHLIST lists %s, which is not in the folder" % name)
            elif files[found] != size:
                problems.append("%s holds %d bytes, not the %d PATCHLIST lists" % (found, files[found], size))
            elif digests(found) != digest:
                problems.append("%s does not match its SHA-256 in PATCHLIST" % found)
            continue
        found = present.get(key(delta))
        if found is None:
            problems.append("PATCHLIST lists the delta %s for %s, which is not in the folder" % (delta, name))
            continue
        with read(found) as f:
            head = f.read(4096)
        try:
            new_size, old_size = delta_header(head, files[found])
        except ValueError as e:
            problems.append("%s %s" % (found, e))
            continue
        if new_size != size:
            problems.append("%s rebuilds %d bytes, not the %d PATCHLIST lists for %s" % (found, new_size, size, name))
        if old_size != base_size:
            problems.append("%s is made from an archive of %d bytes, not the base of %d PATCHLIST lists for %s" %
                            (found, old_size, base_size, name))
    for name in archives:
        if key(name) in rebuilt:
            problems.append("%s lies in the folder, though PATCHLIST rebuilds it from a delta" % name)
        elif key(name) not in whole:
            problems.append("%s is not in PATCHLIST" % name)
    problems += ["%s is not in PATCHLIST" % n for n in deltas if key(n) not in named_deltas]
    count = len(entries)
    summary = "PATCHLIST: %d archive%s, %d rebuilt from a delta" % (count, "" if count == 1 else "s", len(rebuilt))
    return problems, summary


def verify(target, base, sums_file=None):
    problems = []
    with zipfile.ZipFile(target) as z:
        members = {}
        for m in z.infolist():
            name = m.filename[len(base) + 1:] if m.filename.startswith(base + "/") else None
            if name == "" and m.is_dir():
                continue
            if not name or m.is_dir() or "/" in name:
                problems.append("the zip holds %s, beside the files of %s/" % (m.filename, base))
            elif name in members:
                problems.append("the zip holds %s twice" % m.filename)
            else:
                members[name] = m
        if sums_file is not None and "SHA256SUMS" in members:
            with open(sums_file, "rb") as f:
                if z.read(members["SHA256SUMS"]) != f.read():
                    problems.append("the zip's SHA256SUMS differs from %s" % sums_file)
        files = {n: m.file_size for n, m in members.items()}
        return problems + check_files(files, lambda n: z.open(members[n]))[0]


def check(folder):
    problems, files = [], {}
    for entry in sorted(os.scandir(folder), key=lambda e: e.name):
        if entry.is_file(follow_symlinks=False):
            files[entry.name] = entry.stat().st_size
        else:
            problems.append("%s is not a plain file" % entry.name)
    more, summary = check_files(files, lambda n: open(os.path.join(folder, n), "rb"))
    if summary:
        print(summary)
    return problems + more


def check_files(files, read):
    digests = Digests(files, read)
    problems = check_listed(files, read, digests)
    more, summary = check_patchlist(files, read, digests)
    return problems + more, summary


def unpack(target, dest):
    dest = os.path.realpath(dest)
    with zipfile.ZipFile(target) as z:
        tops = set()
        for m in z.infolist():
            path = os.path.realpath(os.path.join(dest, m.filename))
            if m.filename.startswith(("/", "\\")) or "\\" in m.filename or ":" in m.filename or \
                    not path.startswith(dest + os.sep):
                raise ValueError("the zip holds %r, which would unpack outside its folder" % m.filename)
            tops.add(m.filename.split("/")[0])
        top = tops.pop() if len(tops) == 1 else None
        if top is None or not any(m.filename.startswith(top + "/") for m in z.infolist()):
            raise ValueError("the zip holds %s, not one folder" % (", ".join(sorted(tops | {top} - {None})) or "nothing"))
        for m in z.infolist():
            if not m.is_dir():
                progress("  unpacking %s" % m.filename)
            z.extract(m, dest)
    print(top)


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else (None, [])
    try:
        if command == "make" and len(args) >= 3:
            make(args[0], args[1].rstrip("/"), args[2:])
        elif command in ("verify", "check") and len(args) in ((2, 3) if command == "verify" else (1,)):
            problems = verify(*args) if command == "verify" else check(args[0])
            for p in problems:
                print(p, file=sys.stderr)
            return 1 if problems else 0
        elif command == "unpack" and len(args) == 2:
            unpack(*args)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (zipfile.BadZipFile, zipfile.LargeZipFile, zlib.error, EOFError) as e:
        print("%s is damaged or incomplete: %s" % (os.path.basename(args[0]), e), file=sys.stderr)
        return 1
    except (ValueError, OSError) as e:
        print("%s: %s" % (os.path.basename(args[0]), e), file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
