// Any bytes as a library list or an app manifest: the decoder and both scanners must stay
// inside their input and hand out only values of the shapes they promise.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "location/steam_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes((const char*)data, size);
    std::wstring text = decodeUtf8Text(bytes);
    if (text.size() > size) abort();
    for (wchar_t c : text) {
        uint32_t u = (uint32_t)c;
        if (sizeof(wchar_t) == 4 && (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))) abort();
    }

    std::vector<std::wstring> paths;
    scanLibraryText(text, paths);
    size_t total = 0;
    for (const std::wstring& p : paths) {
        if (p.size() < 2) abort();
        if (p[1] != L':' && !(p[0] == L'\\' && p[1] == L'\\')) abort();
        total += p.size();
    }
    if (total > text.size()) abort();

    std::wstring name;
    if (findInstallDir(text, name)) {
        if (name.size() + 14 > text.size()) abort();
        if (name.find(L'"') != std::wstring::npos) abort();
    }
    return 0;
}
