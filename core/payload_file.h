#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PayloadFile {
    std::wstring fullPath;
    std::wstring name;
    int64_t size = 0;
    std::string sha256;  // the 32 bytes SHA256SUMS gives for it; empty when there is no such list
};

struct Payload {
    std::vector<PayloadFile> files;
    int64_t totalBytes = 0;
};
