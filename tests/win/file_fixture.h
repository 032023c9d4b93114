// Scratch folders and patterned files for the Win32-side install tests.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace filefix {

// A fresh, empty folder under the temp folder (or under `parent` when given).
inline std::wstring makeFolder(const std::wstring& name, const std::wstring& parent = L"") {
    std::wstring base = parent;
    if (base.empty()) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        base = temp;
        if (!base.empty() && base.back() == L'\\') base.pop_back();
    }
    std::wstring dir = base + L"\\" + name;
    // Clear what an earlier run left.
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring p = dir + L"\\" + entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L"..")) RemoveDirectoryW(p.c_str());
            } else {
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(p.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

// Byte i of the pattern with this seed: cheap, and different per position and seed.
inline uint8_t patternByte(uint32_t seed, int64_t i) {
    uint64_t x = (uint64_t)i * 0x9E3779B97F4A7C15ull + seed * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return (uint8_t)(x ^ (x >> 17));
}

inline bool writePattern(const std::wstring& path, int64_t size, uint32_t seed) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::vector<uint8_t> block(1 << 20);
    bool ok = true;
    for (int64_t done = 0; ok && done < size;) {
        DWORD n = (DWORD)std::min<int64_t>((int64_t)block.size(), size - done);
        for (DWORD i = 0; i < n; ++i) block[i] = patternByte(seed, done + i);
        DWORD written = 0;
        ok = WriteFile(f, block.data(), n, &written, nullptr) && written == n;
        done += n;
    }
    CloseHandle(f);
    return ok;
}

// True when the file holds exactly `size` bytes of the pattern with this seed.
inline bool holdsPattern(const std::wstring& path, int64_t size, uint32_t seed) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::vector<uint8_t> block(1 << 20);
    int64_t done = 0;
    bool same = true;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(f, block.data(), (DWORD)block.size(), &n, nullptr)) { same = false; break; }
        if (n == 0) break;
        for (DWORD i = 0; i < n && same; ++i) same = block[i] == patternByte(seed, done + i);
        done += n;
        if (!same) break;
    }
    CloseHandle(f);
    return same && done == size;
}

inline bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline int64_t sizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d)) return -1;
    return ((int64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow;
}

// Names of every entry of a folder except . and ..
inline std::vector<std::wstring> listFolder(const std::wstring& dir) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(entry.cFileName, L".") && wcscmp(entry.cFileName, L"..")) names.push_back(entry.cFileName);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// A file name in the temp folder, with any file of that name from an earlier run deleted.
inline std::wstring tempFile(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + name;
    DeleteFileW(path.c_str());
    return path;
}

// The whole content of a file (empty when it cannot be opened), read while others may still
// have it open for writing, as the program's log.
inline std::string readAll(const std::wstring& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string data;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) data.append(buffer, n);
    CloseHandle(f);
    return data;
}

// Lower-case hex, as sha256sum writes a digest.
inline std::string hexOf(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline bool writeText(const std::wstring& path, const std::string& text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    bool ok = WriteFile(f, text.data(), (DWORD)text.size(), &n, nullptr) && n == text.size();
    CloseHandle(f);
    return ok;
}

inline std::wstring envVar(const wchar_t* name) {
    wchar_t value[1024];
    DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

}  // namespace filefix
