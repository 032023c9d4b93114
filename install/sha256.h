// SHA-256 of an archive as the copy engine writes it, through Windows' own cryptography
// (bcrypt.dll, loaded from the system folder: it is not a KnownDLL on Windows 7). Win32 side;
// the header is plain so the record can sit in portable declarations.
#pragma once
#include <cstdint>
#include <string>

struct Sha256 {
    void* algorithm = nullptr;  // BCRYPT_ALG_HANDLE
    void* hash = nullptr;       // BCRYPT_HASH_HANDLE
    uint32_t error = 0;         // the first failure (an NTSTATUS); later calls then do nothing
    ~Sha256();
};

// A failure to start is kept in the record and reported by sha256Finish, so the copy needs no
// extra way out.
void sha256Begin(Sha256& state);
void sha256Add(Sha256& state, const void* data, uint32_t size);
// The 32-byte digest; false (with state.error set) when the system could not hash.
bool sha256Finish(Sha256& state, std::string& digest);
