// Deltas made with the publisher's tool (hdiffz -s-64, zlib-compressed and uncompressed) from an
// archive-like pair, applied through applyDelta with the old archive read by offset from its
// file: the rebuilt bytes, the order of the writes, the memory held, and what happens to a
// damaged delta or a callback that says no.
#include "install/delta_apply.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DELTA_TEST_ASAN 1
#endif
#endif
#if defined(DELTA_TEST_ASAN) || defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {

// Heap in use, from the allocator the tests run with.
size_t heapInUse() {
#if defined(DELTA_TEST_ASAN) || defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The caller's digest of the rebuilt archive, taken piece by piece as writeNew receives it (the
// installer's is SHA-256 from Windows; any hash that tells damage serves here).
struct Digest {
    uint64_t value = 0xCBF29CE484222325ull;
    void add(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 0x100000001B3ull;
    }
};

uint64_t digestOf(const std::string& bytes) {
    Digest d;
    d.add((const uint8_t*)bytes.data(), bytes.size());
    return d.value;
}

// Bytes that do not compress, as the zlib-compressed entries of an archive; the same for a seed.
std::string noise(uint64_t seed, size_t size) {
    std::string out(size, '\0');
    uint64_t x = seed << 40;  // a stretch of the generator's sequence of its own
    for (size_t i = 0; i < size; i += 8) {
        x += 0x9E3779B97F4A7C15ull;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (size_t k = 0; k < 8 && i + k < size; ++k) out[i + k] = (char)(z >> (8 * k));
    }
    return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An archive of 48 entries of 24 to 160 KiB (about 4 MiB), and its next version: three
// entries removed, four edited (bytes overwritten, and some inserted, so later offsets shift),
// three new ones, one entry moved from the end to the front and two swapped.
struct Pair {
    std::string oldBytes, newBytes;
    size_t freshBytes = 0;  // bytes of the new archive that occur nowhere in the old one
};

Pair makePair() {
    std::vector<std::string> entries;
    for (int i = 0; i < 48; ++i) entries.push_back(noise(100 + i, (24 + (i * 37) % 137) * 1024));
    Pair pair;
    for (const std::string& e : entries) pair.oldBytes += e;

    std::vector<std::string> next = entries;
    for (int i : {3, 12, 25, 40}) {
        std::string& e = next[i];
        std::string edit = noise(500 + i, 700);
        e.replace(e.size() / 2, 300, edit);  // 300 bytes replaced by 700
        pair.freshBytes += edit.size();
    }
    std::swap(next[20], next[35]);
    std::rotate(next.begin(), next.begin() + 44, next.begin() + 45);  // 44 to the front
    next.erase(next.begin() + 31);
    next.erase(next.begin() + 18);
    next.erase(next.begin() + 6);
    size_t sizes[] = {50 * 1024, 120 * 1024, 7};
    size_t where[] = {10, 0, 30};
    for (int i = 0; i < 3; ++i) {
        next.insert(next.begin() + where[i], noise(900 + i, sizes[i]));
        pair.freshBytes += sizes[i];
    }
    for (const std::string& e : next) pair.newBytes += e;
    return pair;
}

struct Made {
    std::string dir, oldPath, newPath;
    Pair pair;
    uint64_t newDigest = 0;
    std::string zlibDelta, plainDelta;
};

std::string runHdiffz(const Made& made, const std::string& options, const std::string& name) {
    std::string out = made.dir + "/" + name, log = made.dir + "/" + name + ".log";
    std::string command = std::string(VELNARI_HDIFFZ) + " -s-64 " + options + " '" + made.oldPath + "' '" +
                          made.newPath + "' '" + out + "' >'" + log + "' 2>&1";
    int status = std::system(command.c_str());
    if (status != 0) ADD_FAILURE() << command << " ended with " << status << ":\n" << readFile(log);
    return readFile(out);
}

Made* theMade = nullptr;

void removeMade() {
    for (const char* name : {"old.xp3", "new.xp3", "zlib.delta", "zlib.delta.log", "plain.delta", "plain.delta.log"})
        std::remove((theMade->dir + "/" + name).c_str());
    rmdir(theMade->dir.c_str());
}

// Made once for every test here (the tool's run is the slow part) and removed at exit.
const Made& made() {
    static const Made* m = [] {
        Made* m = theMade = new Made;
        char dir[] = "/tmp/velnari-delta-XXXXXX";
        if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp");
        m->dir = dir;
        std::atexit(removeMade);
        m->pair = makePair();
        m->newDigest = digestOf(m->pair.newBytes);
        m->oldPath = m->dir + "/old.xp3";
        m->newPath = m->dir + "/new.xp3";
        writeFile(m->oldPath, m->pair.oldBytes);
        writeFile(m->newPath, m->pair.newBytes);
        m->zlibDelta = runHdiffz(*m, "-c-zlib", "zlib.delta");
        m->plainDelta = runHdiffz(*m, "", "plain.delta");
        return m;
    }();
    return *m;
}

// The old archive as the installer reads it: from its file, by 64-bit offset.
struct OldFile {
    int fd = -1;
    size_t reads = 0;
    explicit OldFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY)) {}
    ~OldFile() {
        if (fd >= 0) close(fd);
    }
    bool read(uint64_t offset, uint8_t* data, size_t size) {
        ++reads;
        while (size > 0) {
            ssize_t got = pread(fd, data, size, (off_t)offset);
            if (got <= 0) return false;
            data += got;
            offset += (uint64_t)got;
            size -= (size_t)got;
        }
        return true;
    }
};

// What the rebuild wrote, checked as the installer's temporary file would take it: each piece
// where the last one ended.
struct Written {
    std::string bytes;
    bool outOfOrder = false;
    size_t largestPiece = 0;
};

struct Rebuilt {
    DeltaResult result;
    Written written;
    size_t peakHeap = 0;  // above what was in use before the call
    size_t oldReads = 0;
};

Rebuilt rebuild(const std::string& delta, size_t memory = deltaDefaultMemory, uint64_t newSize = 0,
            uint64_t oldSize = 0) {
    const Made& m = made();
    OldFile old(m.oldPath);
    Rebuilt run;
    Digest digest;
    run.written.bytes.reserve(m.pair.newBytes.size() + 1);  // not counted as the rebuild's
    const size_t before = heapInUse();
    auto sample = [&] { run.peakHeap = std::max(run.peakHeap, heapInUse() - std::min(before, heapInUse())); };
    DeltaStreams streams;
    streams.oldSize = oldSize ? oldSize : m.pair.oldBytes.size();
    streams.readOld = [&](uint64_t offset, uint8_t* data, size_t size) {
        sample();
        return offset + size <= m.pair.oldBytes.size() && old.read(offset, data, size);
    };
    streams.deltaSize = delta.size();
    streams.readDelta = [&](uint64_t offset, uint8_t* data, size_t size) {
        sample();
        if (offset > delta.size() || size > delta.size() - offset) return false;
        std::copy_n(delta.data() + offset, size, data);
        return true;
    };
    streams.newSize = newSize ? newSize : m.pair.newBytes.size();
    streams.writeNew = [&](uint64_t offset, const uint8_t* data, size_t size) {
        sample();
        if (offset != run.written.bytes.size()) run.written.outOfOrder = true;
        run.written.bytes.append((const char*)data, size);
        run.written.largestPiece = std::max(run.written.largestPiece, size);
        digest.add(data, size);
        return true;
    };
    streams.checkNew = [&] { return digest.value == m.newDigest; };
    streams.memory = memory;
    run.result = applyDelta(streams);
    run.oldReads = old.reads;
    return run;
}

TEST(DeltaApply, TheToolsDeltasAreSmallWhereEntriesMovedAndShifted) {
    const Made& m = made();
    ASSERT_FALSE(m.zlibDelta.empty());
    ASSERT_FALSE(m.plainDelta.empty());
    std::printf("  fresh bytes %zu, zlib delta %zu, uncompressed delta %zu\n", m.pair.freshBytes, m.zlibDelta.size(),
                m.plainDelta.size());
    // Moved and shifted entries cost a few bytes each; only the fresh bytes are shipped, and
    // they do not compress.
    EXPECT_LT(m.zlibDelta.size(), m.pair.freshBytes * 102 / 100 + 4096)
        << "fresh bytes " << m.pair.freshBytes << ", new archive " << m.pair.newBytes.size();
    EXPECT_LT(m.plainDelta.size(), m.pair.freshBytes * 102 / 100 + 4096);
}

// Each delta with the least memory (nothing of the old archive kept), the default (the old
// archive's stretches kept as far as they fit) and more than the old archive (read once, whole).
TEST(DeltaApply, RebuildsTheNewArchiveByteForByteInOrderWithinItsMemory) {
    const Made& m = made();
    struct Case {
        const char* name;
        const std::string& delta;
        size_t memory;
    } cases[] = {
        {"zlib, least memory", m.zlibDelta, deltaLeastMemory},
        {"zlib, default memory", m.zlibDelta, deltaDefaultMemory},
        {"zlib, memory above the old archive", m.zlibDelta, 8u << 20},
        {"uncompressed, least memory", m.plainDelta, deltaLeastMemory},
        {"uncompressed, default memory", m.plainDelta, deltaDefaultMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuilt run = rebuild(c.delta, c.memory);
        ASSERT_EQ(run.result, DeltaResult::ok) << deltaResultName(run.result);
        EXPECT_FALSE(run.written.outOfOrder);
        ASSERT_EQ(run.written.bytes.size(), m.pair.newBytes.size());
        EXPECT_TRUE(run.written.bytes == m.pair.newBytes) << "rebuilt bytes differ";
        EXPECT_LE(run.written.largestPiece, std::max(c.memory, deltaLeastMemory));
        // The working memory, the zlib streams (about 60 KiB each) and small change; never the
        // old archive's 4 MiB unless the memory given holds it.
        EXPECT_LE(run.peakHeap, std::max(c.memory, deltaLeastMemory) + (384u << 10)) << "peak heap " << run.peakHeap;
        std::printf("  [%s] peak heap %zu KiB, %zu reads of the old archive\n", c.name, run.peakHeap >> 10,
                    run.oldReads);
    }
}

TEST(DeltaApply, RefusesADeltaForAnotherArchiveBeforeWritingAnything) {
    const Made& m = made();
    struct Case {
        const char* name;
        uint64_t oldSize, newSize;
        DeltaResult expected;
    } cases[] = {
        {"old archive one byte longer", m.pair.oldBytes.size() + 1, 0, DeltaResult::wrongOld},
        {"old archive one byte shorter", m.pair.oldBytes.size() - 1, 0, DeltaResult::wrongOld},
        {"listed size one byte more", 0, m.pair.newBytes.size() + 1, DeltaResult::wrongNewSize},
        {"listed size past 4 GiB", 0, m.pair.newBytes.size() + (1ull << 32), DeltaResult::wrongNewSize},
    };
    for (const std::string* delta : {&m.zlibDelta, &m.plainDelta})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Rebuilt run = rebuild(*delta, deltaDefaultMemory, c.newSize, c.oldSize);
            EXPECT_EQ(run.result, c.expected) << deltaResultName(run.result);
            EXPECT_TRUE(run.written.bytes.empty());
        }
}

// A delta cut short, with bytes after its end, or with a head that is not the format's is refused
// before the first write; a file whose head names another compression is told apart.
TEST(DeltaApply, RefusesADamagedHeadOrLengthBeforeWritingAnything) {
    const Made& m = made();
    const std::string& z = m.zlibDelta;
    std::string otherMagic = z, otherCompression = z;
    otherMagic[5] = '2';  // HDIFF13 -> HDIFF23
    size_t type = otherCompression.find("zlib");
    ASSERT_NE(type, std::string::npos);
    otherCompression.replace(type, 4, "zstd");
    struct Case {
        const char* name;
        std::string delta;
        DeltaResult expected;
    } cases[] = {
        {"empty", "", DeltaResult::badDelta},
        {"head only", z.substr(0, 12), DeltaResult::badDelta},
        {"half", z.substr(0, z.size() / 2), DeltaResult::badDelta},
        {"last byte missing", z.substr(0, z.size() - 1), DeltaResult::badDelta},
        {"one byte more", z + '\0', DeltaResult::badDelta},
        {"uncompressed, last byte missing", m.plainDelta.substr(0, m.plainDelta.size() - 1), DeltaResult::badDelta},
        {"another format's magic", otherMagic, DeltaResult::badDelta},
        {"another compression", otherCompression, DeltaResult::unknownCompression},
        {"the new archive itself", m.pair.newBytes, DeltaResult::badDelta},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuilt run = rebuild(c.delta);
        EXPECT_EQ(run.result, c.expected) << deltaResultName(run.result);
        EXPECT_TRUE(run.written.bytes.empty());
    }
}

// Damage anywhere in the delta. Most of a delta is the bytes it adds, which the format does
// not check: damage there rebuilds a wrong archive of the right size, which only the caller's
// digest tells. Whatever the damage: no read outside the inputs (the sanitizers watch the
// library), no write out of order or past the listed size, and never ok for a wrong archive.
TEST(DeltaApply, ADamagedDeltaNeverPassesAsTheNewArchive) {
    const Made& m = made();
    for (const std::string* delta : {&m.zlibDelta, &m.plainDelta}) {
        const size_t step = delta->size() / 23 + 1;
        for (size_t at = 0; at < delta->size(); at += step) {
            std::string damaged = *delta;
            damaged[at] = (char)(damaged[at] ^ 0x5A);
            Rebuilt run = rebuild(damaged, deltaLeastMemory);
            SCOPED_TRACE("byte " + std::to_string(at) + ": " + deltaResultName(run.result));
            EXPECT_FALSE(run.written.outOfOrder);
            EXPECT_LE(run.written.bytes.size(), m.pair.newBytes.size());
            if (run.result == DeltaResult::ok) EXPECT_TRUE(run.written.bytes == m.pair.newBytes);
            if (run.written.bytes.size() == m.pair.newBytes.size() && run.written.bytes != m.pair.newBytes)
                EXPECT_EQ(run.result, DeltaResult::wrongNew);
        }
    }
}

// A read or write that says no (a read fault, a full disk, a cancel) or throws ends the rebuild
// with that side named, and nothing is written after the write that said no. A check that says
// no or throws refuses the rebuilt bytes; without a check nothing is read or written.
TEST(DeltaApply, ACallbackThatSaysNoEndsTheRebuildAndIsNamed) {
    const Made& m = made();
    enum Side { oldSide, deltaSide, newSide, checkSide, noCheck };
    struct Case {
        const char* name;
        Side side;
        bool throws;
        DeltaResult expected;
    } cases[] = {
        {"old read fails", oldSide, false, DeltaResult::readOldFailed},
        {"old read throws", oldSide, true, DeltaResult::readOldFailed},
        {"delta read fails", deltaSide, false, DeltaResult::readDeltaFailed},
        {"delta read throws", deltaSide, true, DeltaResult::readDeltaFailed},
        {"write fails", newSide, false, DeltaResult::writeNewFailed},
        {"write throws", newSide, true, DeltaResult::writeNewFailed},
        {"check says no", checkSide, false, DeltaResult::wrongNew},
        {"check throws", checkSide, true, DeltaResult::wrongNew},
        {"no check", noCheck, false, DeltaResult::notChecked},
    };
    for (const std::string* delta : {&m.zlibDelta, &m.plainDelta})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            OldFile old(m.oldPath);
            int calls[4] = {0, 0, 0, 0};
            bool refused = false, writtenAfterRefusal = false;
            uint64_t written = 0;
            // Each side says no on its third call, well inside the rebuild; the check on its first.
            auto no = [&](Side side) {
                if (side != c.side || ++calls[side] < (side == checkSide ? 1 : 3)) return false;
                if (c.throws) throw std::runtime_error("fault");
                return true;
            };
            DeltaStreams streams;
            streams.oldSize = m.pair.oldBytes.size();
            streams.readOld = [&](uint64_t offset, uint8_t* data, size_t size) {
                return !no(oldSide) && old.read(offset, data, size);
            };
            streams.deltaSize = delta->size();
            streams.readDelta = [&](uint64_t offset, uint8_t* data, size_t size) {
                if (no(deltaSide)) return false;
                std::copy_n(delta->data() + offset, size, data);
                return true;
            };
            streams.newSize = m.pair.newBytes.size();
            streams.writeNew = [&](uint64_t, const uint8_t*, size_t size) {
                if (refused) writtenAfterRefusal = true;
                if (no(newSide)) {
                    refused = true;
                    return false;
                }
                written += size;
                return true;
            };
            if (c.side != noCheck) streams.checkNew = [&] { return !no(checkSide); };
            streams.memory = deltaLeastMemory;
            DeltaResult result = applyDelta(streams);
            EXPECT_EQ(result, c.expected) << deltaResultName(result);
            EXPECT_FALSE(writtenAfterRefusal);
            if (c.side == checkSide)
                EXPECT_EQ(written, m.pair.newBytes.size());
            else if (c.side == noCheck)
                EXPECT_EQ(written + old.reads, 0u);
            else
                EXPECT_LT(written, m.pair.newBytes.size());
        }
}

}  // namespace
