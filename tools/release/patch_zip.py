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
    patch_zip.py bases FOLDER HPATCHZ SCRATCH LABEL BASE_FOLDER...
                                            every PATCHLIST line of each version LABEL holds for
                                            the copies in its BASE_FOLDER, and each of its deltas
                                            rebuilds the listed archive from there (hpatchz,
                                            into SCRATCH); prints a line per version

A patch passes only if the installer would take it: SHA256SUMS lists exactly the other files,
in the installer's line format, and a PATCHLIST, when there is one, reads as the installer reads
it (patch_list.py) and agrees with the files beside it. Names are stored as UTF-8 (Explorer
reads them so). On a terminal each file's progress is shown on standard error;
otherwise only problems are printed, and check adds one line on standard output saying what a
PATCHLIST holds.
"""
import hashlib
import os
import subprocess
import sys
import zipfile
import zlib

import patch_list
from patch_list import DELTA_SUFFIX, LINE_LIMIT, PATCHLIST, ends_with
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


def check_patchlist(files, read, digests):
    """Problems of a patch's files ({name: size}) against its PATCHLIST, and a line saying what
    the list holds (None without one)."""
    archives = [n for n in files if ends_with(n, ".xp3")]
    deltas = [n for n in files if ends_with(n, DELTA_SUFFIX)]
    if PATCHLIST not in files:
        return ["%s lies in the folder, but there is no PATCHLIST to say what it rebuilds" % n for n in deltas], None
    with read(PATCHLIST) as f:
        try:
            plist = patch_list.parse(f.read())
        except ValueError as e:
            return [str(e)], None
    problems = []
    present = {key(n): n for n in files}
    for a in plist.archives:
        if a.whole:
            found = present.get(key(a.name))
            if found is None:
                problems.append("PATCHLIST lists %s, which is not in the folder" % a.name)
            elif files[found] != a.size:
                problems.append("%s holds %d bytes, not the %d PATCHLIST lists" % (found, files[found], a.size))
            elif digests(found) != a.digest:
                problems.append("%s does not match its SHA-256 in PATCHLIST" % found)
        for delta in a.deltas():
            problems += check_delta(a, delta, present.get(key(delta)), files, read)
    listed = {key(a.name): a for a in plist.archives}
    for name in archives:
        a = listed.get(key(name))
        if a is None:
            problems.append("%s is not in PATCHLIST" % name)
        elif a.deltas():
            problems.append("%s lies in the folder, though PATCHLIST rebuilds it from a delta" % name)
        elif not a.whole:
            problems.append("%s lies in the folder, though PATCHLIST lists it as current in every version it updates" % name)
    named = {key(d) for a in plist.archives for d in a.deltas()}
    problems += ["%s is not in PATCHLIST" % n for n in deltas if key(n) not in named]
    return problems, describe(plist)


def with_label(label):
    return " (%s)" % label if label else ""


def check_delta(archive, delta, found, files, read):
    """Problems of one delta file against the lines that name it."""
    if found is None:
        return ["PATCHLIST lists the delta %s for %s, which is not in the folder" % (delta, archive.name)]
    with read(found) as f:
        head = f.read(4096)
    try:
        new_size, old_size = patch_list.delta_header(head, files[found])
    except ValueError as e:
        return ["%s %s" % (found, e)]
    problems = []
    if new_size != archive.size:
        problems.append("%s rebuilds %d bytes, not the %d PATCHLIST lists for %s" % (found, new_size, archive.size, archive.name))
    bases = [b for b in archive.bases if b.delta == delta]
    for b in bases:
        if old_size != b.size:
            problems.append("%s is made from an archive of %d bytes, not the base of %d PATCHLIST lists for %s%s" %
                            (found, old_size, b.size, archive.name, with_label(b.label)))
    if len({(b.size, b.digest) for b in bases}) > 1:
        problems.append("%s is named for different copies of %s (%s): one delta rebuilds from one copy only" %
                        (found, archive.name, ", ".join(b.label for b in bases)))
    return problems


def describe(plist):
    """What a patch list holds, in one line."""
    count = len(plist.archives)
    if plist.version == 1:
        rebuilt = sum(1 for a in plist.archives if not a.whole)
        return "PATCHLIST: %d archive%s, %d rebuilt from a delta" % (count, "" if count == 1 else "s", rebuilt)
    whole = sum(1 for a in plist.archives if a.whole)
    rebuilt = sum(1 for a in plist.archives if a.deltas())
    deltas = sum(len(a.deltas()) for a in plist.archives)
    current = count - whole - rebuilt
    updates = plist.updates()
    parts = ["%d whole" % whole]
    if rebuilt:
        parts.append("%d rebuilt from %d delta%s" % (rebuilt, deltas, "" if deltas == 1 else "s"))
    if current:
        parts.append("%d current already" % current)
    what = ("updates %s to %s" % (", ".join(updates), plist.target)) if updates else "brings %s" % plist.target
    return "PATCHLIST: %s; %d archive%s (%s)" % (what, count, "" if count == 1 else "s", ", ".join(parts))


def prove_bases(folder, hpatchz, scratch, given):
    """Problems of a patch folder against the base folders given (label, folder): every line of a
    version holds for that folder's copy, every delta of it rebuilds the listed archive from
    it, and every archive not shipped whole is one players of that version can get. Prints a
    line per base."""
    try:
        with open(os.path.join(folder, PATCHLIST), "rb") as f:
            plist = patch_list.parse(f.read())
    except (OSError, ValueError) as e:
        return ["the bases cannot be checked: %s" % e]
    problems = []
    present = {key(e.name): e.name for e in os.scandir(folder)}
    proven = {}  # (delta, base digest): the problem rebuilding it gave, or None
    for label, base in given:
        if plist.version == 2 and label not in plist.updates():
            problems.append("--from %s=%s: PATCHLIST names no version %s (it updates %s)" %
                            (label, base, label, ", ".join(plist.updates()) or "none"))
            continue
        copies, clashes = {}, []
        for entry in sorted(os.scandir(base), key=lambda e: e.name):
            if ends_with(entry.name, ".xp3") and entry.is_file():
                if key(entry.name) in copies:
                    clashes.append("%s holds %s and %s, which Windows takes for one archive" %
                                   (base, copies[key(entry.name)], entry.name))
                copies.setdefault(key(entry.name), entry.name)
        problems += clashes
        before, rebuilt = len(problems), 0
        for a in plist.archives:
            line = next((b for b in a.bases if plist.version == 1 or b.label == label), None)
            copy = copies.pop(key(a.name), None)
            path = os.path.join(base, copy) if copy else None
            if line is None:
                if a.whole:
                    continue
                if path is None or (os.path.getsize(path), file_digest(path)) != (a.size, a.digest):
                    problems.append("%s: PATCHLIST has no line of %s for %s and does not ship it whole, but %s %s: "
                                    "the installer refuses players of %s" % (base, label, a.name, base,
                                    "holds no " + a.name if path is None else "holds another " + copy, label))
                continue
            if path is None:
                problems.append("%s holds no %s, which PATCHLIST lists for %s" % (base, a.name, label or "its base"))
                continue
            if (os.path.getsize(path), file_digest(path)) != (line.size, line.digest):
                claim = " as current already" if line.delta is None and not a.whole else ""
                problems.append("%s is not the copy PATCHLIST lists for %s%s (%d bytes, SHA-256 %s...)" %
                                (path, label or "its base", claim, line.size, line.digest[:16]))
                continue
            if line.delta is None:
                continue
            proof = (key(line.delta), line.digest)
            if proof not in proven:
                delta = os.path.join(folder, present.get(key(line.delta), line.delta))
                if not header_fits(delta, a, line):
                    # Named above already; nor is a delta rebuilt to a size its lines do not give.
                    proven[proof] = "%s is not rebuilt from %s: its header does not fit its line" % (line.delta, path)
                else:
                    proven[proof] = rebuild(delta, path, hpatchz, scratch, a)
            if proven[proof]:
                problems.append(proven[proof])
            else:
                rebuilt += 1
        if len(problems) == before:
            print("  from %s (%s): every line holds for its copies; %d delta%s rebuilt%s" % (
                label, base, rebuilt, "" if rebuilt == 1 else "s", " byte-identical" if rebuilt else ""))
        if copies:
            print("  %s also holds %s, which PATCHLIST does not list: the patch leaves players' copies as they are" %
                  (base, ", ".join(sorted(copies.values()))))
    return problems


def header_fits(delta, archive, line):
    try:
        with open(delta, "rb") as f:
            head = f.read(4096)
        return patch_list.delta_header(head, os.path.getsize(delta)) == (archive.size, line.size)
    except (OSError, ValueError):
        return False


def file_digest(path):
    digest = hashlib.sha256()
    with open(path, "rb") as src:
        while chunk := src.read(CHUNK):
            digest.update(chunk)
    return digest.hexdigest()


def rebuild(delta, base, hpatchz, scratch, archive):
    """None when the delta rebuilds the archive's listed bytes from base, else why not."""
    out = os.path.join(scratch, "rebuilt.xp3")
    if os.path.lexists(out):
        os.remove(out)
    progress("  rebuilding %s from %s" % (archive.name, base))
    try:
        done = subprocess.run([hpatchz, "-s-64m", os.path.abspath(base), os.path.abspath(delta), out],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        if done.returncode != 0:
            last = [l for l in done.stdout.splitlines() if l.strip()][-1:] or ["exit code %d" % done.returncode]
            return "%s does not rebuild %s from %s: hpatchz says %s" % (os.path.basename(delta), archive.name, base, last[0])
        if (os.path.getsize(out), file_digest(out)) != (archive.size, archive.digest):
            return "%s rebuilds from %s another %s than PATCHLIST lists" % (os.path.basename(delta), base, archive.name)
        return None
    finally:
        if os.path.lexists(out):
            os.remove(out)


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
        elif command == "bases" and len(args) >= 5 and len(args) % 2 == 1:
            given = list(zip(args[3::2], args[4::2]))
            problems = prove_bases(args[0], args[1], args[2], given)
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
