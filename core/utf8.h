// UTF-8, the encoding of the log and of the lists publishers write.
#pragma once
#include <cstdint>
#include <string>

// Appends one code point (at most 0x10FFFF, no surrogate) in UTF-8.
void appendUtf8(std::string& out, uint32_t codePoint);
