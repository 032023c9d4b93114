// SHA-256 of an archive as the copy engine writes it, from Windows itself (bcrypt.dll, which
// uses the processor's SHA instructions where it has them). The record is portable; the
// hashing is the Win32 side's.
#pragma once
#include <cstdint>
#include <string>

struct Sha256 {
    void* handle = nullptr;  // BCRYPT_HASH_HANDLE
    void* object = nullptr;  // the memory the hash object lives in
    uint32_t error = 0;      // the first failure (an NTSTATUS); later calls then do nothing
    ~Sha256();
};

// Loads bcrypt.dll from the system folder and opens its SHA-256 once for the process; the
// install calls it on the UI thread before any archive is written, so a system that cannot
// hash is told before the first copy instead of after it. False when it cannot; the status
// (an NTSTATUS, or the Win32 error of the load) is then in sha256PrepareError.
bool sha256Prepare();
uint32_t sha256PrepareError();

// A failure to start is kept in the record and reported by sha256Finish, so the copy needs no
// extra way out.
void sha256Begin(Sha256& state);
void sha256Add(Sha256& state, const void* data, uint32_t size);
// The 32-byte digest; false (with state.error set) when nothing could be hashed.
bool sha256Finish(Sha256& state, std::string& digest);
