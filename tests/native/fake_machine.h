// An in-memory machine for the location rules: folders and files with stored names,
// registry values by view, drives, the folder dialog and the detection worker start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "location/location_platform.h"

struct FakeMachine {
    struct Entry {
        std::wstring path;  // as stored: its letter case is what a directory search reports
        bool folder = false;
        std::string content;
    };
    struct RegistryValue {
        RegistryRoot root;
        std::wstring subkey, name;
        RegistryView view;
        std::wstring data;
    };
    std::vector<Entry> entries;
    std::vector<RegistryValue> registry;
    uint32_t driveMask = 0;
    std::wstring fixedDrives;  // upper-case letters of DRIVE_FIXED drives

    std::vector<std::wstring> dialogAnswers;  // handed out in order; "" once exhausted
    std::vector<std::wstring> dialogTitles, dialogStarts;
    bool workerStarts = true;
    int workersStarted = 0;

    std::vector<std::wstring> queries;   // every pathKind path
    std::vector<std::wstring> searches;  // every findStoredName path
    std::vector<std::wstring> reads;     // every readFileBytes path

    // Creates the folder and every missing parent, in the spelling given.
    void folder(const std::wstring& path);
    // Creates the file (and its parents) with the given bytes.
    void file(const std::wstring& path, const std::string& content = "MZ");
    void value(RegistryRoot root, const std::wstring& subkey, const std::wstring& name, RegistryView view,
               const std::wstring& data);
    void drive(wchar_t letter, bool fixed);
};

extern FakeMachine machine;
void resetFakeMachine();

// The bytes of a file in tests/fixtures/steam (empty when missing).
std::string steamFixture(const char* name);
