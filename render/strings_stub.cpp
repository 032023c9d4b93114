// Placeholder text table until the bilingual table lands.
#include <cstring>

#include "app/app_state.h"
#include "render/strings.h"

const wchar_t* uiText(const char* key) {
    if (std::strcmp(key, "winTitle") == 0)
        return app.uiLanguage == Traditional ? L"\u7D19\u71C8\u7C60\u8207\u767D\u8C93 \u88DC\u4E01\u5B89\u88DD\u7A0B\u5F0F"
                                             : L"\u7EB8\u706F\u7B3C\u4E0E\u767D\u732B \u8865\u4E01\u5B89\u88C5\u7A0B\u5E8F";
    return L"?";
}
std::wstring formatText(const char* key, const std::wstring&, const std::wstring&, const std::wstring&,
                        const std::wstring&) {
    return uiText(key);
}
std::wstring formatBytes(int64_t n) { return std::to_wstring(n); }
std::wstring formatDuration(double) { return L""; }
