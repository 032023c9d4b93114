#include "install/sha256.h"

#include <gcrypt.h>

namespace {

// The library wants its version checked once before any other call; only hashes are used, so
// its pool of locked memory for secrets is turned off rather than set up.
// It also takes its FIPS mode from an environment variable or from a file \etc\gcrypt\fips_enabled,
// which on Windows is a folder any user may create at the root of the drive. That mode runs
// the library's self-tests, whose random-number source loads NETAPI32 by name and reads the
// system's performance counters: none of it belongs in an elevated installer, and a SHA-256
// sum is the same in either mode. Between the version check and the end of initialisation is
// the one moment the library lets its caller leave that mode.
bool readyOnce() {
    static const bool ready = [] {
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        gcry_control(GCRYCTL_NO_FIPS_MODE, 0);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

void release(Sha256& state) {
    if (state.handle) gcry_md_close((gcry_md_hd_t)state.handle);
    state.handle = nullptr;
}

}  // namespace

bool sha256Prepare() { return readyOnce(); }

Sha256::~Sha256() { release(*this); }

void sha256Begin(Sha256& state) {
    release(state);
    state.error = 0;
    if (!readyOnce()) {
        state.error = GPG_ERR_NOT_INITIALIZED;
        return;
    }
    gcry_md_hd_t handle = nullptr;
    gcry_error_t error = gcry_md_open(&handle, GCRY_MD_SHA256, 0);
    if (error) {
        state.error = gcry_err_code(error);
        return;
    }
    state.handle = handle;
}

void sha256Add(Sha256& state, const void* data, uint32_t size) {
    if (state.error || !state.handle) return;
    gcry_md_write((gcry_md_hd_t)state.handle, data, size);
}

bool sha256Finish(Sha256& state, std::string& digest) {
    digest.clear();
    if (!state.error && state.handle) {
        const unsigned char* out = gcry_md_read((gcry_md_hd_t)state.handle, GCRY_MD_SHA256);
        if (out)
            digest.assign((const char*)out, 32);
        else
            state.error = GPG_ERR_DIGEST_ALGO;
    } else if (!state.error) {
        state.error = GPG_ERR_NOT_INITIALIZED;
    }
    release(state);
    return digest.size() == 32;
}
