// Stands in for a URL handler (steam:, https:) in a test prefix: appends the URL it was
// handed to urls.txt beside itself, so a test can see what the installer asked the shell to open.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 2;
    std::wstring path(self, n);
    path = path.substr(0, path.find_last_of(L'\\') + 1) + L"urls.txt";
    FILE* file = _wfopen(path.c_str(), L"ab");
    if (!file) return 3;
    std::wstring url = argc > 1 ? argv[1] : L"";
    int bytes = WideCharToMultiByte(CP_UTF8, 0, url.c_str(), (int)url.size(), nullptr, 0, nullptr, nullptr);
    std::string utf8(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, url.c_str(), (int)url.size(), &utf8[0], bytes, nullptr, nullptr);
    fprintf(file, "%s\n", utf8.c_str());
    fclose(file);
    return 0;
}
