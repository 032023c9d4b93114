// SHA-256 of an archive as the copy engine reads it, through libgcrypt: it picks the
// processor's SHA instructions (or its vector units) at run time, on Windows and under Wine
// alike, where Wine's own bcrypt hashes in plain C at a fifth of the copy's speed.
#pragma once
#include <cstdint>
#include <string>

struct Sha256 {
    void* handle = nullptr;  // gcry_md_hd_t
    uint32_t error = 0;      // the first failure (a gpg error code); later calls then do nothing
    ~Sha256();
};

// Readies the library: it asks to be set up once, before other threads use it, so the install
// calls this on its starting thread before the worker and hasher exist. sha256Begin readies it
// too where nothing did. False when the library cannot run here.
bool sha256Prepare();

// A failure to start is kept in the record and reported by sha256Finish, so the copy needs no
// extra way out.
void sha256Begin(Sha256& state);
void sha256Add(Sha256& state, const void* data, uint32_t size);
// The 32-byte digest; false (with state.error set) when nothing could be hashed.
bool sha256Finish(Sha256& state, std::string& digest);
