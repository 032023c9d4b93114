"""What make_patch.sh makes of each archive, and the PATCHLIST that says so.

    patch_plan.py plan PLAN TARGET [--base LABEL FOLDER]... -- NAME PATH...
        (without a base, every archive ships whole) finds each base's copy of each archive (letter case aside, as Windows compares names),
        hashes what must be compared or listed, and writes the plan to the file PLAN; prints
        "whole<TAB>INDEX" or "same<TAB>INDEX" for each archive (its index among the NAMEs)
        that ships whole or is left out, "delta<TAB>INDEX<TAB>LABEL<TAB>BASE_COPY<TAB>DELTA_NAME"
        for each delta to make, and notes (and refusals) on standard error
    patch_plan.py write PLAN FOLDER
        the PATCHLIST (format 2) of the staged FOLDER as the plan and the files there have it:
        an archive lying there ships whole (its digest is SHA256SUMS's), any other is rebuilt
        from its deltas or current already

Per archive and base: no copy (or an empty one) in a base means the archive ships whole; copies
that are the same file share one delta; an archive the same as every base's copy is left out of
the download and listed, so the installer checks players' copies of it too. Whether a delta is
smaller than its archive is make_patch.sh's to find once hdiffz has made it: then the delta is
deleted, the archive copied whole, and write lists it so.
"""
import hashlib
import json
import os
import sys

from patch_list import FORMAT_2, file_problem, key, label_problem, parse

CHUNK = 4 << 20
SHOW = os.isatty(2)


def note(text):
    print("make_patch: " + text, file=sys.stderr)


def progress(text):
    if SHOW:
        note(text)


def refuse(text):
    sys.exit("make_patch: " + text)


def digest_of(path, label):
    progress(label)
    digest = hashlib.sha256()
    with open(path, "rb") as src:
        while chunk := src.read(CHUNK):
            digest.update(chunk)
    return digest.hexdigest()


def copies_in(folder):
    """{key: name} of the .xp3 archives in a base folder; refuses two Windows takes for one."""
    found = {}
    for entry in sorted(os.listdir(folder)):
        if entry.lower().endswith(".xp3") and os.path.isfile(os.path.join(folder, entry)):
            found.setdefault(key(entry), []).append(entry)
    if not found:
        refuse("%s holds no .xp3 archive to make deltas from (--from names the folder holding the archives players have now)" % folder)
    for same in found.values():
        if len(same) > 1:
            refuse("%s holds %s, which Windows takes for one archive; which one do players have?" % (folder, " and ".join(same)))
    return {k: v[0] for k, v in found.items()}


def words(items):
    return items[0] if len(items) == 1 else ", ".join(items[:-1]) + " and " + items[-1]


def plan(path, target, bases, archives):
    copies = [copies_in(folder) for _, folder in bases]
    entries, deltas, names = [], [], {}
    for i, (name, source) in enumerate(archives):
        progress("comparing %d/%d %s" % (i + 1, len(archives), name))
        size = os.path.getsize(source)
        entry = {"name": name, "size": size, "digest": None, "bases": [], "deltas": []}
        names[key(name)] = name
        lacking = []
        for (label, folder), found in zip(bases, copies):
            copy = found.get(key(name))
            if copy is None:
                lacking.append(folder)
                continue
            copy_path = os.path.join(folder, copy)
            copy_size = os.path.getsize(copy_path)
            if copy_size == 0:
                note("%s's old archive %s%s is empty; shipped whole" % (name, copy, " in " + folder if len(bases) > 1 else ""))
                lacking.append(None)
                continue
            copy_digest = digest_of(copy_path, "hashing %s of %s" % (copy, label))
            entry["bases"].append({"label": label, "path": copy_path, "size": copy_size, "digest": copy_digest})
        if lacking or not bases:
            lacking = [f for f in lacking if f]
            if lacking:
                note("%s has no old archive in %s; shipped whole" % (name, words(lacking)))
            entry["kind"] = "whole"
            entries.append(entry)
            continue
        if any(b["size"] == size for b in entry["bases"]):
            entry["digest"] = digest_of(source, "hashing %s" % name)
        # One delta per distinct copy that is not the new archive, named after the first base
        # that has it when there is more than one.
        distinct = []
        for b in entry["bases"]:
            if (b["size"], b["digest"]) == (size, entry["digest"]):
                b["delta"] = None
                continue
            same = next((d for d in distinct if (d["size"], d["digest"]) == (b["size"], b["digest"])), None)
            if same is None:
                distinct.append(b)
            b["delta_of"] = (same or b)["label"]
        if not distinct:
            note("%s is unchanged; left out of the download, listed in PATCHLIST as current" % name)
            entry["kind"] = "same"
            entries.append(entry)
            continue
        if entry["digest"] is None:
            entry["digest"] = digest_of(source, "hashing %s" % name)
        entry["kind"] = "delta"
        for d in distinct:
            delta = name + ".delta" if len(distinct) == 1 else "%s.%s.delta" % (name, d["label"])
            why = file_problem(delta)
            if why:
                refuse("the delta name \"%s\" %s; the installer would refuse it (give %s a shorter label)" % (delta, why, d["label"]))
            entry["deltas"].append(delta)
            deltas.append((d["label"], d["path"], delta, i))
        for b in entry["bases"]:
            if "delta_of" in b:
                b["delta"] = entry["deltas"][[d["label"] for d in distinct].index(b.pop("delta_of"))]
        entries.append(entry)
    for _, _, delta, i in deltas:
        if key(delta) in names:
            refuse("%s would be the delta of %s and of %s; rename one of the archives or give other labels" %
                   (delta, names[key(delta)], archives[i][0]))
        names[key(delta)] = archives[i][0]
    if bases and all(e["kind"] == "same" for e in entries):
        folders = [f for _, f in bases]
        refuse("every archive is the same as in %s; there is nothing to ship" % words(folders))
    with open(path, "w") as out:
        json.dump({"target": target, "archives": entries}, out)
    for i, e in enumerate(entries):
        if e["kind"] != "delta":
            print("%s\t%d" % (e["kind"], i))
    for label, copy, delta, i in deltas:
        print("delta\t%d\t%s\t%s\t%s" % (i, label, copy, delta))
    return 0


def sums_of(folder):
    sums = {}
    with open(os.path.join(folder, "SHA256SUMS"), encoding="utf-8") as f:
        for line in f:
            sums[line[66:].rstrip("\n")] = line[:64]
    return sums


def write(path, folder):
    with open(path) as f:
        made = json.load(f)
    sums = sums_of(folder)
    lines = [FORMAT_2, "target\t" + made["target"]]
    for e in made["archives"]:
        whole = os.path.isfile(os.path.join(folder, e["name"]))
        if whole:
            digest = sums[e["name"]]
            if e["digest"] not in (None, digest):
                refuse("%s changed while the patch was made; make it again" % e["name"])
        else:
            digest = e["digest"]
        lines.append("archive\t%s\t%d\t%s\t%s" % (e["name"], e["size"], digest, "whole" if whole else "-"))
        for b in e["bases"]:
            delta = b.get("delta") if not whole else None
            lines.append("from\t%s\t%d\t%s\t%s" % (b["label"], b["size"], b["digest"], delta or "-"))
    text = "\n".join(lines) + "\n"
    parse(text.encode("utf-8"))  # what the installer reads, or no list at all
    with open(os.path.join(folder, "PATCHLIST"), "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    return 0


def main(argv):
    if len(argv) >= 4 and argv[1] == "plan":
        path, target, rest = argv[2], argv[3], argv[4:]
        bases = []
        while rest and rest[0] == "--base" and len(rest) >= 3:
            bases.append((rest[1], rest[2]))
            rest = rest[3:]
        if rest[:1] == ["--"] and len(rest) % 2 == 1 and len(rest) > 1:
            for label, _ in bases + [(target, None)]:
                if label_problem(label):
                    refuse("the label %r %s" % (label, label_problem(label)))
            return plan(path, target, bases, list(zip(rest[1::2], rest[2::2])))
    elif len(argv) == 4 and argv[1] == "write":
        return write(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
