// Digests the list readers' tests write into their lists.
#pragma once
#include <string>

namespace knownDigests {

// SHA-256 of no bytes, and of "abc".
const std::string emptyHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string abcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

inline std::string bytesOf(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) out += (char)std::stoi(hex.substr(i, 2), nullptr, 16);
    return out;
}

}  // namespace knownDigests
