// The bilingual text table and value formatting. Portable.
#pragma once
#include <cstdint>
#include <string>

// One row of the text table: an ASCII key and its texts in both languages.
struct TextRow {
    const char* key;
    const wchar_t* simplified;
    const wchar_t* traditional;
};
extern const TextRow textTable[];
extern const int textTableSize;

// The text of key in the current language (app.uiLanguage); "?" for a key not in the table.
// The text is static.
const wchar_t* uiText(const char* key);

// The text of key with every "{0}".."{3}" replaced by the matching argument, in that order;
// an empty argument removes its placeholder.
std::wstring formatText(const char* key, const std::wstring& a0 = L"", const std::wstring& a1 = L"",
                        const std::wstring& a2 = L"", const std::wstring& a3 = L"");

// "1023 B", "1.5 KB", "1.00 GB"; "—" for a negative count (not available).
std::wstring formatBytes(int64_t n);

// "59 秒", "2 分 5 秒" (started seconds count whole); "—" when negative, not a number or
// above 100 hours.
std::wstring formatDuration(double seconds);
