// The bilingual text table and value formatting. Portable.
#pragma once
#include <cstdint>
#include <string>

const wchar_t* uiText(const char* key);
std::wstring formatText(const char* key, const std::wstring& a0 = L"", const std::wstring& a1 = L"",
                        const std::wstring& a2 = L"", const std::wstring& a3 = L"");
std::wstring formatBytes(int64_t n);
std::wstring formatDuration(double seconds);
