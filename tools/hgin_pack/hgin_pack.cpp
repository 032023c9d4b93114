// hgin_pack [--fps N] OUTPUT FOLDER
// Packs every *.jpg of FOLDER, in byte order of the file names, into one intro film.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/hgin_pack/hgin_writer.h"

namespace {

// Reads in 64 KiB chunks until fread returns 0, which happens both at the end of the file and on
// an error, so ferror decides which it was and must be asked before fclose. On false, `data` may
// be unchanged or hold only the first part of the file.
bool readFile(const std::string& path, std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    data.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The size test comes first because s.size() - n would wrap for a name shorter than the tail. Case
// counts: "a.JPG" does not match ".jpg".
bool endsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int usage() {
    std::fprintf(stderr, "usage: hgin_pack [--fps N] OUTPUT FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t fps = 30;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--fps") == 0) {
        char* end = nullptr;
        unsigned long v = std::strtoul(argv[arg + 1], &end, 10);
        // `*end` rejects trailing text such as "30x", and an empty argument gives 0. "-5" wraps to
        // a huge value and fails the upper limit, which also keeps the cast below lossless.
        if (!end || *end || v == 0 || v > 1000) return usage();
        fps = (uint32_t)v;
        arg += 2;
    }
    if (argc - arg != 2) return usage();
    std::string output = argv[arg], folder = argv[arg + 1];

    DIR* dir = opendir(folder.c_str());
    if (!dir) { std::fprintf(stderr, "hgin_pack: cannot open %s\n", folder.c_str()); return 1; }
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (endsWith(name, ".jpg") || endsWith(name, ".jpeg")) names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order, and this order becomes the playing order. Numbers need leading
    // zeros: "10.jpg" sorts before "2.jpg".
    std::sort(names.begin(), names.end());

    std::vector<std::vector<uint8_t>> frames(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!readFile(folder + "/" + names[i], frames[i])) {
            std::fprintf(stderr, "hgin_pack: cannot read %s\n", names[i].c_str());
            return 1;
        }
        // packIntroFilm repeats this check but reports only a frame index; checking here lets the
        // message name the file.
        std::string why = checkBaselineJpeg(frames[i]);
        if (!why.empty()) {
            std::fprintf(stderr, "hgin_pack: %s: %s\n", names[i].c_str(), why.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> film;
    std::string error;
    if (!packIntroFilm(frames, fps, film, error)) {
        std::fprintf(stderr, "hgin_pack: %s: %s\n", folder.c_str(), error.c_str());
        return 1;
    }
    // Written beside the target and renamed, so a failed run never leaves half a film.
    std::string temp = output + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) { std::fprintf(stderr, "hgin_pack: cannot write %s\n", temp.c_str()); return 1; }
    bool ok = std::fwrite(film.data(), 1, film.size(), f) == film.size();
    // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands left
    // of && so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), output.c_str()) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "hgin_pack: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("hgin_pack: %zu frames at %u fps, %zu bytes -> %s\n", frames.size(), fps, film.size(), output.c_str());
    return 0;
}
