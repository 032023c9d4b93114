// Reads one list beside the installer (a patch list or a SHA256SUMS) several times, as start-up
// and the checks before an install read it, and prints the best time in seconds and the line the
// reader refused (0: read whole): "parse <seconds> line <n>". Built by bench/list_reading.sh
// against the readers of this tree or of an older one, so it uses only what both have.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "patch/checksum_list.h"
#include "patch/patch_list.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const bool patchList = std::strcmp(argv[1], "patch") == 0;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    double best = 1e9;
    int line = -1;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        line = patchList ? parsePatchList(bytes).badLine : parseChecksumList(bytes).badLine;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    std::printf("parse %.4f line %d\n", best, line);
    return 0;
}
