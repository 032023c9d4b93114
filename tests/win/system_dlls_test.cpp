// Loading the delay-loaded system DLLs. A delay-load slot is filled once per process, so each
// case runs in a fresh copy of this test program (child modes below) that loads the DLL the way
// the program does and reports what it saw in a file.
#include <gtest/gtest.h>
#include <windows.h>
#include <d2d1.h>
#include <d2d1helper.h>
#include <delayimp.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/delay_load_table.h"
#include "core/system_dlls.h"
#include "tests/win/file_fixture.h"

namespace {

using filefix::readAll;

void writeReport(const std::wstring& path, const std::string& text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(f, text.data(), (DWORD)text.size(), &written, nullptr);
    CloseHandle(f);
}

// One line per delay-loaded DLL of this program: "<name> <slots> <still at the stub>", after
// loading every one of them with loadSystemDll. A slot that still points into this program's
// own image would go through the delay-load stub on its first call.
std::string delaySlotReport() {
    const BYTE* image = (const BYTE*)GetModuleHandleW(nullptr);
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(image + ((const IMAGE_DOS_HEADER*)image)->e_lfanew);
    const uintptr_t imageStart = (uintptr_t)image, imageEnd = imageStart + nt->OptionalHeader.SizeOfImage;
    std::string report;
    for (int i = 0; i < delayLoadedDllCount; i++) {
        const char* name = delayLoadedDlls[i].name;
        const ImgDelayDescr* d = (const ImgDelayDescr*)delayLoadedDlls[i].descriptor;
        bool loaded = loadSystemDll(std::wstring(name, name + strlen(name)).c_str());
        const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)(image + d->rvaINT);
        const uintptr_t* slots = (const uintptr_t*)(image + d->rvaIAT);
        int count = 0, atStub = 0;
        for (; names[count].u1.AddressOfData; count++)
            if (slots[count] >= imageStart && slots[count] < imageEnd) atStub++;
        char line[160];
        snprintf(line, sizeof line, "%s %d %d%s\n", name, count, atStub, loaded ? "" : " (not loaded)");
        report += line;
    }
    return report;
}

// The first call into Direct2D after loading it, as the backdrop's first fish makes it.
std::string firstRotationReport() {
    if (!loadSystemDll(L"d2d1.dll")) return "not loaded";
    D2D1_MATRIX_3X2_F m = D2D1::Matrix3x2F::Rotation(250.0f, D2D1::Point2F(0, 0));
    char text[120];
    snprintf(text, sizeof text, "%.6f %.6f %.6f %.6f", m._11, m._12, m._21, m._22);
    return text;
}

struct SystemDllChildModes {
    SystemDllChildModes() {
        std::wstring slots = filefix::envVar(L"VELNARI_CHILD_DELAY_SLOTS");
        if (!slots.empty()) {
            restrictDllSearch();
            writeReport(slots, delaySlotReport());
            ExitProcess(0);
        }
        std::wstring rotation = filefix::envVar(L"VELNARI_CHILD_FIRST_ROTATION");
        if (!rotation.empty()) {
            restrictDllSearch();
            writeReport(rotation, firstRotationReport());
            ExitProcess(0);
        }
    }
} systemDllChildModes;

// Runs a copy of this program with the variable naming a report file; returns the report.
std::string childReport(const wchar_t* variable, const wchar_t* reportName) {
    wchar_t self[MAX_PATH], temp[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetTempPathW(MAX_PATH, temp);
    std::wstring report = std::wstring(temp) + reportName;
    DeleteFileW(report.c_str());
    SetEnvironmentVariableW(variable, report.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    std::wstring line = L"\"" + std::wstring(self) + L"\"";
    BOOL started = CreateProcessW(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(variable, nullptr);
    if (!started) return "child not started";
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string text = readAll(report);
    DeleteFileW(report.c_str());
    return text;
}

// Every function of a delay-loaded DLL is bound when the program loads the DLL, so no call ever
// runs through the delay-load stub, whatever registers its arguments travel in.
TEST(SystemDlls, LoadingADelayLoadedDllBindsEveryFunctionOfIt) {
    std::string report = childReport(L"VELNARI_CHILD_DELAY_SLOTS", L"velnari-delay-slots.txt");
    for (const char* dll : {"bcrypt.dll", "d2d1.dll", "DWrite.dll", "WINMM.dll"})
        EXPECT_NE(report.find(std::string(dll) + " "), std::string::npos) << dll << " missing from:\n" << report;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        std::string line = report.substr(at, end - at);
        char name[64];
        int slots = 0, atStub = -1;
        ASSERT_EQ(sscanf(line.c_str(), "%63s %d %d", name, &slots, &atStub), 3) << line;
        EXPECT_GT(slots, 0) << line;
        EXPECT_EQ(atStub, 0) << line;
        EXPECT_EQ(line.find("not loaded"), std::string::npos) << line;
        at = end == std::string::npos ? report.size() : end + 1;
    }
}

// The x86_64 delay-load stub keeps the integer argument registers across its lookup but not the
// vector ones, so a first call that took the stub received whatever the lookup left in place of
// its float angle: the first fish of the backdrop lay at 0 degrees instead of 250.
TEST(SystemDlls, TheFirstRotationAfterLoadingDirect2DTurnsByItsAngle) {
    std::string report = childReport(L"VELNARI_CHILD_FIRST_ROTATION", L"velnari-first-rotation.txt");
    double m11 = 0, m12 = 0, m21 = 0, m22 = 0;
    ASSERT_EQ(sscanf(report.c_str(), "%lf %lf %lf %lf", &m11, &m12, &m21, &m22), 4) << report;
    const double radians = 250.0 * 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(m11, std::cos(radians), 1e-5) << report;
    EXPECT_NEAR(m12, std::sin(radians), 1e-5) << report;
    EXPECT_NEAR(m21, -std::sin(radians), 1e-5) << report;
    EXPECT_NEAR(m22, std::cos(radians), 1e-5) << report;
}

}  // namespace
