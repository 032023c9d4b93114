// Steam's VDF text read as a flat run of quoted strings. Pure functions on text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Files of this size or more are not read (bounds memory for a corrupt or hostile file).
constexpr uint64_t textFileLimit = 16u * 1024 * 1024;

// UTF-8 to the platform's wide text; each invalid sequence becomes U+FFFD. A byte-order
// mark stays as U+FEFF.
std::wstring decodeUtf8Text(const std::string& bytes);

// Every value a library list names as a library path, unescaped, in file order.
void scanLibraryText(const std::wstring& text, std::vector<std::wstring>& paths);

// The raw text between the two quotes that follow the first "installdir" (exact case).
bool findInstallDir(const std::wstring& text, std::wstring& name);
