#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PayloadFile {
    std::wstring fullPath;  // beside the installer: the archive, or for a delta the delta file
    std::wstring name;      // the archive in the game folder
    int64_t size = 0;       // of the archive once installed
    std::string sha256;     // its 32 bytes, from SHA256SUMS or the patch list; empty when neither gives it
    // Rebuilt from the game's own archive of that name, which must be this size and SHA-256.
    bool delta = false;
    std::wstring deltaName;  // the delta file's own name, as the lists beside the installer give it
    int64_t deltaSize = 0;
    std::string deltaSha256;  // the delta file's, from SHA256SUMS; empty without one
    int64_t baseSize = 0;
    std::string baseSha256;
    // Set by the install worker once it has found the game's copy already to be this archive.
    bool current = false;
    // ... or to be of this archive's size with other bytes: a damaged copy, written again.
    bool repair = false;
};

struct Payload {
    std::vector<PayloadFile> files;
    int64_t totalBytes = 0;
};
