// A source folder, a game folder, a private log and the UI-thread state of one install, for the
// tests that run real installs through the program's flow.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/log.h"
#include "core/options.h"
#include "install/install.h"
#include "install/install_job.h"
#include "install/sha256.h"
#include "tests/win/file_fixture.h"

// The SHA-256 a SHA256SUMS or a patch list would give for these bytes.
inline std::string sha256OfBytes(const std::string& bytes) {
    Sha256 hash;
    sha256Begin(hash);
    sha256Add(hash, bytes.data(), (uint32_t)bytes.size());
    std::string digest;
    EXPECT_TRUE(sha256Finish(hash, digest));
    return digest;
}

class InstallFolders : public ::testing::Test {
protected:
    std::wstring root, source, game;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        root = filefix::makeFolder(std::wstring(name.begin(), name.end()));
        source = filefix::makeFolder(L"src", root);
        game = filefix::makeFolder(L"game", root);
        logPath = root + L"\\run.log";
        app = AppState{};
        options = Options{};
        LARGE_INTEGER v;
        QueryPerformanceFrequency(&v);
        app.clockFrequency = v.QuadPart;
        QueryPerformanceCounter(&v);
        app.clockStart = v.QuadPart;
    }
    void TearDown() override {
        // Never leave a worker writing into a job that is about to go away.
        if (app.installJob) {
            app.installJob->cancel.exchange(1);
            joinInstallWorker(*app.installJob);
            delete app.installJob;
        }
        app = AppState{};
        options = Options{};
        logPath.clear();
    }

    // An archive of the patch, written into the source folder and added to the payload.
    PayloadFile archive(const wchar_t* name, int64_t size, uint32_t seed) {
        PayloadFile f{source + L"\\" + name, name, size};
        EXPECT_TRUE(filefix::writePattern(f.fullPath, size, seed));
        app.payload.files.push_back(f);
        app.payload.totalBytes += size;
        return f;
    }
    // The private log's messages, each without its time stamp.
    std::vector<std::string> logMessages() {
        std::ifstream in(toUtf8(logPath), std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.size() > 14 ? line.substr(14) : line);
        }
        return lines;
    }
    double now() {
        LARGE_INTEGER v;
        QueryPerformanceCounter(&v);
        return (double)(v.QuadPart - app.clockStart) / (double)app.clockFrequency;
    }
};
