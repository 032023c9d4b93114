"""The seal that ties the program's signature to the rest of a patch.

    patch_seal.py digest SUMS        the SHA-256 the seal holds for that SHA256SUMS: of its bytes
                                     without the program's own lines
    patch_seal.py seal EXE DIGEST    append the seal (the tag and the 32 bytes of DIGEST) to an
                                     unsigned program that ends with its image; sign it afterwards
    patch_seal.py info EXE           "signed" or "unsigned", then what the program carries after
                                     its image: "none", "sealed DIGEST", "damaged" or "other"
                                     (bytes that are no seal)

Authenticode hashes everything after a program's last section up to its certificate table, so
once the program is signed its signature covers the seal, the seal covers SHA256SUMS, and
SHA256SUMS covers every other file of the patch. The installer reads the seal as this does
(patch/patch_seal.cpp) and refuses a patch whose SHA256SUMS is not the one sealed.
"""
import hashlib
import re
import struct
import sys

TAG = b"VelnariSumsSeal1"
SEAL_SIZE = len(TAG) + 32
MOST_PADDING = 7
PROGRAM = b"VelnariPatchSetup.exe"
PROGRAM_LINE = re.compile(rb"[0-9a-fA-F]{64} [ *]" + re.escape(PROGRAM) + rb"\r?")


def sealed_bytes(sums):
    """SHA256SUMS without the lines make_patch.sh writes for the program, each with its line end."""
    parts = sums.split(b"\n")
    lines = [part + b"\n" for part in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
    return b"".join(line for line in lines if not PROGRAM_LINE.fullmatch(line[:-1] if line.endswith(b"\n") else line))


def digest(sums):
    return hashlib.sha256(sealed_bytes(sums)).hexdigest()


def extent(data):
    """(image end, certificate table offset, its size) of a PE file; ValueError when it is none."""
    def u16(at):
        return struct.unpack_from("<H", data, at)[0]

    def u32(at):
        return struct.unpack_from("<I", data, at)[0]
    try:
        if data[:2] != b"MZ":
            raise ValueError("is not a Windows program")
        pe = u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("is not a Windows program")
        sections, optional_size = u16(pe + 6), u16(pe + 20)
        optional = pe + 24
        magic = u16(optional)
        if magic not in (0x10B, 0x20B):
            raise ValueError("has an optional header of unknown kind")
        image_end = u32(optional + 60)
        count_at = optional + (92 if magic == 0x10B else 108)
        cert_offset = cert_size = 0
        if u32(count_at) > 4:
            cert_offset, cert_size = struct.unpack_from("<II", data, count_at + 4 + 4 * 8)
        table = optional + optional_size
        for i in range(sections):
            raw_size, raw_offset = struct.unpack_from("<II", data, table + 40 * i + 16)
            if raw_size:
                image_end = max(image_end, raw_offset + raw_size)
    except struct.error:
        raise ValueError("is cut short")
    if image_end > len(data) or (cert_size and (cert_offset < image_end or cert_offset + cert_size > len(data))):
        raise ValueError("has sections or a certificate table outside the file")
    return image_end, (cert_offset if cert_size else len(data)), cert_size


def info(data):
    image_end, cert_start, cert_size = extent(data)
    tail = data[image_end:cert_start]
    if not tail.strip(b"\0"):
        seal = "none"
    elif not tail.startswith(TAG):
        seal = "other"
    elif SEAL_SIZE <= len(tail) <= SEAL_SIZE + MOST_PADDING and not tail[SEAL_SIZE:].strip(b"\0"):
        seal = "sealed " + tail[len(TAG):SEAL_SIZE].hex()
    else:
        seal = "damaged"
    return ("signed" if cert_size else "unsigned"), seal


def seal(path, hex_digest):
    if not re.fullmatch(r"[0-9a-f]{64}", hex_digest):
        raise ValueError("the digest %r is not 64 lowercase hex digits" % hex_digest)
    with open(path, "rb") as f:
        data = f.read()
    image_end, cert_start, cert_size = extent(data)
    if cert_size:
        raise ValueError("is signed already: the seal must come before the signature")
    if len(data) != image_end:
        raise ValueError("holds %d bytes after its image; the seal goes right after the image" % (len(data) - image_end))
    if image_end % 8:
        raise ValueError("ends at %d, not on an 8-byte boundary, so the signing tool would pad between the image and its seal" %
                         image_end)
    with open(path, "ab") as f:
        f.write(TAG + bytes.fromhex(hex_digest))


def main(argv):
    command, args = (argv[1], argv[2:]) if len(argv) > 1 else (None, [])
    try:
        if command == "digest" and len(args) == 1:
            with open(args[0], "rb") as f:
                print(digest(f.read()))
        elif command == "seal" and len(args) == 2:
            seal(*args)
        elif command == "info" and len(args) == 1:
            with open(args[0], "rb") as f:
                print(*info(f.read()))
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (ValueError, OSError) as e:
        print("%s %s" % (args[0], e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
