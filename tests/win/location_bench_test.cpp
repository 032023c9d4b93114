// Timing of one detection on a typical machine, for bench/detection.sh (disabled as a test:
// performance is measured by the bench script, never asserted).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "location/location.h"

namespace {

double now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return (double)c.QuadPart / (double)f.QuadPart;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The machine is prepared by the script: one Steam root named in the registry, three
// libraries in its library list, the game in the last one.
TEST(LocationBench, DISABLED_DetectTypicalMachine) {
    const int runs = 41;
    std::vector<double> detect, reference;
    GameLocation last;
    for (int i = 0; i < runs; ++i) {
        double t0 = now();
        last = discoverGame();
        detect.push_back(now() - t0);
    }
    // Reference: one attribute query per path the search touches at least, on the same disk.
    const std::wstring probe = L"C:\\Program Files (x86)\\Steam\\steamapps\\libraryfolders.vdf";
    for (int i = 0; i < runs; ++i) {
        double t0 = now();
        for (int k = 0; k < 100; ++k) GetFileAttributesW(probe.c_str());
        reference.push_back((now() - t0) / 100);
    }
    ASSERT_FALSE(last.path.empty());
    double d = median(detect), r = median(reference);
    printf("detection: %.2f ms median of %d (found via %ls)\n", d * 1000, runs, last.via.c_str());
    printf("reference: %.4f ms per attribute query; detection = %.0f queries\n", r * 1000, d / r);
}

}  // namespace
