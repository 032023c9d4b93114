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
in the installer's line format. Names are stored as UTF-8 (Explorer reads them so). On a
terminal each file's progress is shown on standard error; otherwise only problems are printed.
"""
import hashlib
import os
import sys
import zipfile
import zlib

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
    sums = {}
    for number, line in enumerate(text.splitlines(), 1):
        digest, rest = line[:64], line[64:]
        if len(digest) != 64 or any(c not in "0123456789abcdefABCDEF" for c in digest) or \
                rest[:1] != " " or rest[1:2] not in (" ", "*") or not rest[2:]:
            raise ValueError("SHA256SUMS line %d is not a checksum line" % number)
        sums[rest[2:]] = digest.lower()
    return sums


def check_listed(files, read):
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
        label = "  checking %d/%d %s" % (i, len(listed), name)
        digest = hashlib.sha256()
        done = 0
        with read(name) as src:
            while chunk := src.read(CHUNK):
                digest.update(chunk)
                done += len(chunk)
                progress(label, done, files[name])
        if digest.hexdigest() != sums[name]:
            problems.append("%s does not match its line in SHA256SUMS" % name)
    return problems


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
        return problems + check_listed({n: m.file_size for n, m in members.items()},
                                       lambda n: z.open(members[n]))


def check(folder):
    problems, files = [], {}
    for entry in sorted(os.scandir(folder), key=lambda e: e.name):
        if entry.is_file(follow_symlinks=False):
            files[entry.name] = entry.stat().st_size
        else:
            problems.append("%s is not a plain file" % entry.name)
    return problems + check_listed(files, lambda n: open(os.path.join(folder, n), "rb"))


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
