// UTF-8, the encoding of the log and of the lists publishers write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Appends one code point (at most 0x10FFFF, no surrogate) in UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint);

// Strict UTF-8 (no overlong forms, surrogates or stray bytes) of bytes[from, to) into UTF-16 (or
// UTF-32 where wchar_t is that wide). A name that is not strict UTF-8 cannot be one a publisher
// wrote on purpose, so callers refuse it rather than guess.
bool decodeUtf8(const std::string& bytes, size_t from, size_t to, std::wstring& out);
