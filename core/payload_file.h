#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PayloadFile {
    std::wstring fullPath;
    std::wstring name;
    int64_t size = 0;
};

struct Payload {
    std::vector<PayloadFile> files;
    int64_t totalBytes = 0;
};
