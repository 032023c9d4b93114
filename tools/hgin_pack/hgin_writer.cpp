/*
 * Checks JPEG files and lays them out in memory as one film. The packer runs the checker on each
 * frame while adding up the total size, and builds the film only once every frame has passed and
 * the total fits 32 bits. The result is built in a local buffer and handed over at the end, so a
 * failure leaves the caller's buffer alone.
 */
#include "tools/hgin_pack/hgin_writer.h"

#include <cstring>

namespace {

// Low byte first whatever the host's byte order: 30 becomes 1E 00 00 00. The four bytes must
// already exist in `b`.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

}  // namespace

std::string checkBaselineJpeg(const std::vector<uint8_t>& j) {
    size_t n = j.size();
    if (n < 4 || j[0] != 0xFF || j[1] != 0xD8) return "no JPEG start marker";
    if (j[n - 2] != 0xFF || j[n - 1] != 0xD9) return "no JPEG end marker at the end of the file";
    // Walk the marker segments up to the start of the scan; the frame header says how
    // the picture is coded.
    size_t at = 2;
    bool baselineFrame = false;
    while (at + 4 <= n) {
        if (j[at] != 0xFF) return "damaged marker segment";
        uint8_t marker = j[at + 1];
        if (marker == 0xFF) { ++at; continue; }  // fill byte
        // Big-endian, and it counts its own two bytes but not the marker: a segment at 2 with
        // length 16 puts the next marker at 20.
        size_t length = ((size_t)j[at + 2] << 8) | j[at + 3];
        if (length < 2 || at + 2 + length > n) return "marker segment runs past the end";
        // C4, C8 and CC lie in this range but are not frame headers.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (marker != 0xC0) return "not a baseline JPEG (progressive, lossless or arithmetic coding)";
            baselineFrame = true;
        }
        if (marker == 0xDA) return baselineFrame ? std::string() : "scan before a baseline frame header";
        at += 2 + length;
    }
    return "no scan";
}

bool packIntroFilm(const std::vector<std::vector<uint8_t>>& frames, uint32_t fps, std::vector<uint8_t>& out,
                   std::string& error) {
    if (frames.empty()) { error = "no frames"; return false; }
    if (fps == 0) { error = "frame rate is zero"; return false; }
    // Summed in 64 bits so that the limit test below sees the true size.
    uint64_t total = 12 + 8 * (uint64_t)frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string why = checkBaselineJpeg(frames[i]);
        if (!why.empty()) { error = "frame " + std::to_string(i) + ": " + why; return false; }
        total += frames[i].size();
    }
    if (total > 0xFFFFFFFFu) { error = "film larger than 4 GiB"; return false; }

    std::vector<uint8_t> b(12 + 8 * frames.size());
    std::memcpy(b.data(), "HGIN", 4);
    put32(b, 4, (uint32_t)frames.size());
    put32(b, 8, fps);
    b.reserve((size_t)total);
    for (size_t i = 0; i < frames.size(); ++i) {
        // The table already has its full size, so b.size() is where this frame will start: 28 for
        // the first of two frames. It must be read before the insert.
        put32(b, 12 + 8 * i, (uint32_t)b.size());
        put32(b, 16 + 8 * i, (uint32_t)frames[i].size());
        b.insert(b.end(), frames[i].begin(), frames[i].end());
    }
    out.swap(b);
    return true;
}
