#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A version of the game's copy of an archive that the patch knows, and the delta beside the
// installer that rebuilds the archive from it.
struct PayloadBase {
    std::string label;  // the version; empty when the patch list does not name versions
    int64_t size = 0;
    std::string sha256;
    std::wstring deltaName;  // empty: none (that version's copy is the archive already)
    std::wstring deltaPath;  // beside the installer
    int64_t deltaSize = 0;
    std::string deltaSha256;  // from SHA256SUMS; empty without one
};

struct PayloadFile {
    // Beside the installer: the archive when it ships whole; for one rebuilt, the delta file the
    // check chose; empty while there is none.
    std::wstring fullPath;
    std::wstring name;      // the archive in the game folder
    int64_t size = 0;       // of the archive once installed
    std::string sha256;     // its 32 bytes, from SHA256SUMS or the patch list; empty when neither gives it
    bool whole = true;      // ships whole beside the installer; otherwise only by its bases
    std::vector<PayloadBase> bases;
    // Rebuilt from the game's own archive of that name, which must be this size and SHA-256: the
    // base the check found the game's copy to be.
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
    // From the patch list: the version the patch brings and those it updates (empty without one,
    // or with a list that does not name them).
    std::string target;
    std::vector<std::string> updates;
};
