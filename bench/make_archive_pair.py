#!/usr/bin/env python3
"""An old game archive and its next version, for bench/delta_patch.sh.

The layout is a packed archive of the usual kind: a header, the entries back to back, and the
index at the end (zlib-compressed, as packed archives keep it), which the header points to.

  header  8-byte magic, u64 offset of the index
  entries each entry's bytes, zlib-compressed or stored
  index   b"INDX", u64 packed length, u64 raw length, then zlib of the table:
          per entry u16 name length, UTF-8 name, u32 flags (1 = zlib), u64 offset,
          u64 stored length, u64 raw length, u32 adler32 of the raw bytes
  (all little-endian)

Pair mode (the default): about 700 entries of scripts (text, about a third once compressed),
pictures (mostly noise with flat stretches) and sounds (noise), every entry compressed at zlib
level 6 as a packer would. The new archive edits about 5 % of the entries (a script gets a few
passages rewritten, a picture or sound is redrawn whole), inserts some and removes some, so the
bytes after the first change all sit at other offsets. Everything follows from the seed.

--big: an old archive past 4 GiB of stored noise entries (what an archive of video or packed
pictures is, and quick to make) and a new one with a few entries edited near the start, in the
middle and past the 4 GiB mark, and one inserted near the start so everything after it shifts.

Prints "key value" lines: the archives' sizes, the entry counts, and must_ship, the stored
bytes of the edited and inserted entries of the new archive: what any patch has to carry.

--next PATH (pair mode): a third version, made from the new one as the new one was made from the
old (other entries edited, inserted and removed), and for it what any patch from the old and
from the new version must carry (next_must_ship_from_old, next_must_ship_from_new: the stored
bytes of its entries that the version lacks).
"""
import argparse
import itertools
import random
import struct
import sys
import zlib

MAGIC = b"VLNPAK\x1a\x00"
ZLIB = 1


class Entry:
    __slots__ = ("name", "flags", "data", "raw_size", "adler")

    def __init__(self, name, raw, compress=True):
        self.name = name
        self.raw_size = len(raw)
        self.adler = zlib.adler32(raw)
        if compress:
            self.flags = ZLIB
            self.data = zlib.compress(raw, 6)
        else:
            self.flags = 0
            self.data = raw


def write_archive(path, entries, source=None):
    """Writes entries: each an Entry, or an index row of source's to copy from there. Returns the
    archive's size and its index rows."""
    rows = []
    with open(path, "wb") as out:
        out.write(MAGIC + struct.pack("<Q", 0))
        offset = len(MAGIC) + 8
        for entry in entries:
            if isinstance(entry, Entry):
                out.write(entry.data)
                size = len(entry.data)
                rows.append((entry.name, entry.flags, offset, size, entry.raw_size, entry.adler))
            else:
                name, flags, at, size, raw_size, adler = entry
                source.seek(at)
                left = size
                while left:
                    chunk = source.read(min(left, 1 << 24))
                    out.write(chunk)
                    left -= len(chunk)
                rows.append((name, flags, offset, size, raw_size, adler))
            offset += size
        table = bytearray()
        for name, flags, at, size, raw_size, adler in rows:
            encoded = name.encode("utf-8")
            table += struct.pack("<H", len(encoded)) + encoded
            table += struct.pack("<IQQQI", flags, at, size, raw_size, adler)
        packed = zlib.compress(bytes(table), 9)
        out.write(b"INDX" + struct.pack("<QQ", len(packed), len(table)) + packed)
        out.seek(len(MAGIC))
        out.write(struct.pack("<Q", offset))
        return offset + 20 + len(packed), rows


# --- pair mode -------------------------------------------------------------------------------

def vocabulary(rng):
    letters = "etaoinshrdlucmfwypvbgkjqxz"
    weights = [12, 9, 8, 7.5, 7, 6.7, 6.3, 6, 6, 4.3, 4, 2.8, 2.8, 2.4, 2.2, 2.4, 2, 2, 1, 1.5, 2, 0.8, 0.2, 0.1, 0.2, 0.1]
    words = ["".join(rng.choices(letters, weights, k=rng.randint(1, 10))) for _ in range(4000)]
    # Script markup, names and line ends appear among the words, as in a game's scenario files.
    words[:40] = ["\n", "\n", "\n", "[p]\n", "[r]", "@wait", "@bg", "@fg", "@se", "@voice", "storage=",
                  "time=", "layer=", "\u201c", "\u201d", "\u3002", "\u3001", "Mira", "Kasumi", "Ren", "the",
                  "and", "of", "to", "a", "in", "is", "you", "that", "it", "was", "for", "on", "are", "as",
                  "with", "his", "they", "I", "at"]
    cumulative = list(itertools.accumulate(1.0 / (i + 1) for i in range(len(words))))
    return words, cumulative


def text_bytes(rng, words, cumulative, size):
    # About six bytes a word: a few more words than needed, cut to size.
    picked = rng.choices(words, cum_weights=cumulative, k=size // 5 + 16)
    data = " ".join(picked).encode("utf-8")
    while len(data) < size:
        data += b" " + " ".join(rng.choices(words, cum_weights=cumulative, k=size // 5 + 16)).encode("utf-8")
    return data[:size]


def picture_bytes(rng, size):
    # Packed pictures: noise, with a flat or repeating stretch now and then (borders, alpha).
    parts = []
    left = size
    while left > 0:
        n = min(left, rng.randint(2048, 16384))
        if rng.random() < 0.15:
            motif = rng.randbytes(rng.randint(1, 8))
            parts.append((motif * (n // len(motif) + 1))[:n])
        else:
            parts.append(rng.randbytes(n))
        left -= n
    return b"".join(parts)


def content(kind, rng, words, cumulative, size):
    if kind == "script":
        return text_bytes(rng, words, cumulative, size)
    if kind == "picture":
        return picture_bytes(rng, size)
    return rng.randbytes(size)


# Share of entries, typical stored size (median, bytes) and what zlib leaves of the raw bytes.
KINDS = {
    "script": (0.35, 60_000, 0.34),
    "picture": (0.40, 420_000, 0.87),
    "sound": (0.25, 520_000, 1.0),
}
FOLDERS = {"script": ("scenario", "ks"), "picture": ("bgimage", "png"), "sound": ("voice", "ogg")}


def plan_entry(rng, serial):
    kind = rng.choices(list(KINDS), [k[0] for k in KINDS.values()])[0]
    _, median, _ = KINDS[kind]
    stored = int(min(8_000_000, max(2_000, rng.lognormvariate(0, 0.9) * median)))
    folder, ext = FOLDERS[kind]
    return [f"{folder}/{kind[:2]}{serial:05d}.{ext}", kind, stored]


def pair(args):
    rng = random.Random(args.seed)
    words, cumulative = vocabulary(rng)
    plans = [plan_entry(rng, i) for i in range(args.entries)]
    # Scaled so the stored bytes come to the wanted size.
    scale = args.target_mib * 1048576 / sum(p[2] for p in plans)
    for p in plans:
        p[2] = int(p[2] * scale)

    def make(plan, salt):
        name, kind, stored = plan
        raw_size = max(256, int(stored / KINDS[kind][2]))
        return Entry(name, content(kind, random.Random(f"{args.seed}:{name}:{salt}"), words, cumulative, raw_size))

    old = [(make(p, 0), p) for p in plans]
    old_size, _ = write_archive(args.old, [e for e, _ in old])

    # The next version, and with --next the one after it, each from the one before.
    def next_version(before, step, first_serial):
        count = len(before)
        chosen = rng.sample(range(count), round(count * 0.05) + round(count * 0.012))
        edited = set(chosen[: round(count * 0.05)])
        removed = set(chosen[round(count * 0.05):])
        after = []
        for i, (entry, plan) in enumerate(before):
            if i in removed:
                continue
            if i in edited:
                name, kind, stored = plan
                if kind == "script":
                    raw = bytearray(zlib.decompress(entry.data))
                    edit_rng = random.Random(f"{args.seed}:{name}:edit" + ("" if step == 1 else str(step)))
                    for _ in range(edit_rng.randint(1, 3)):
                        span = max(64, len(raw) // edit_rng.randint(20, 80))
                        at = edit_rng.randrange(0, max(1, len(raw) - span))
                        raw[at:at + span] = text_bytes(edit_rng, words, cumulative, span + edit_rng.randint(-span // 4, span // 4))
                    entry = Entry(name, bytes(raw))
                else:
                    entry = make([name, kind, int(stored * rng.uniform(0.9, 1.1))], step)
            after.append((entry, plan))
        inserted = round(count * 0.015)
        for serial in range(first_serial, first_serial + inserted):
            plan = plan_entry(rng, serial)
            after.insert(rng.randrange(0, len(after) + 1), (make(plan, 0), plan))
        return after, len(edited), inserted, len(removed), first_serial + inserted

    def lacking(version, base):
        """The stored bytes of version's entries that base does not hold: what any patch from
        base must carry."""
        held = {id(e) for e, _ in base}
        return sum(len(e.data) for e, _ in version if id(e) not in held)

    new, edited, inserted, removed, serial = next_version(old, 1, args.entries)
    new_size, _ = write_archive(args.new, [e for e, _ in new])
    print(f"old_bytes {old_size}\nnew_bytes {new_size}\nold_entries {len(old)}\nnew_entries {len(new)}")
    print(f"edited {edited}\ninserted {inserted}\nremoved {removed}\nmust_ship {lacking(new, old)}")
    if args.next:
        after, edited, inserted, removed, _ = next_version(new, 2, serial)
        next_size, _ = write_archive(args.next, [e for e, _ in after])
        print(f"next_bytes {next_size}\nnext_entries {len(after)}\nnext_edited {edited}\nnext_inserted {inserted}")
        print(f"next_removed {removed}\nnext_must_ship_from_old {lacking(after, old)}\nnext_must_ship_from_new {lacking(after, new)}")


# --- past 4 GiB ----------------------------------------------------------------------------

def big(args):
    rng = random.Random(args.seed)
    total = int(args.gib * (1 << 30))

    def noise_entries():
        # Made as they are written: only the index rows stay in memory.
        made = 0
        serial = 0
        while made < total:
            size = min(total - made, rng.randint(8 << 20, 48 << 20))
            yield Entry(f"video/mv{serial:04d}.dat", rng.randbytes(size), compress=False)
            made += size
            serial += 1

    old_size, rows = write_archive(args.old, noise_entries())

    # Edits: the second entry, the one in the middle, and one starting past 4 GiB in both archives.
    past = next(i for i, row in enumerate(rows) if row[2] > (1 << 32) + (64 << 20))
    edited = {1, len(rows) // 2, past}
    must_ship = 0

    def new_entries():
        nonlocal must_ship
        for i, row in enumerate(rows):
            if i in edited:
                entry = Entry(row[0], random.Random(f"{args.seed}:{i}:edit").randbytes(row[3] + 4096), compress=False)
                must_ship += len(entry.data)
                yield entry
            else:
                yield row
            if i == 2:
                entry = Entry("video/inserted.dat", random.Random(f"{args.seed}:inserted").randbytes(3 << 20),
                              compress=False)
                must_ship += len(entry.data)
                yield entry

    with open(args.old, "rb") as source:
        new_size, new_rows = write_archive(args.new, new_entries(), source)
    edited_names = {rows[i][0] for i in edited}
    print(f"old_bytes {old_size}\nnew_bytes {new_size}\nold_entries {len(rows)}\nnew_entries {len(new_rows)}")
    print(f"edited {len(edited)}\ninserted 1\nremoved 0\nmust_ship {must_ship}")
    print("edited_at " + " ".join(str(r[2]) for r in new_rows if r[0] in edited_names))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--seed", type=int, default=2468013)
    parser.add_argument("--entries", type=int, default=700)
    parser.add_argument("--target-mib", type=float, default=330, help="stored size of the old archive (pair mode)")
    parser.add_argument("--next", metavar="PATH", help="also the version after the new one (pair mode), edited anew")
    parser.add_argument("--big", action="store_true", help="an archive past 4 GiB of stored entries")
    parser.add_argument("--gib", type=float, default=4.4, help="size of the old archive with --big")
    args = parser.parse_args()
    if args.big:
        if args.gib <= 4:
            sys.exit("--gib must be past 4")
        big(args)
    else:
        pair(args)


if __name__ == "__main__":
    main()
