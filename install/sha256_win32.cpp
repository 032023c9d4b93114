#include <windows.h>
#include <bcrypt.h>

#include "core/system_dlls.h"
#include "install/sha256.h"

namespace {

// STATUS_DLL_NOT_FOUND: what the delay-load helper would otherwise raise as an exception.
constexpr uint32_t dllNotFound = 0xC0000135;

void release(Sha256& state) {
    if (state.hash) BCryptDestroyHash((BCRYPT_HASH_HANDLE)state.hash);
    if (state.algorithm) BCryptCloseAlgorithmProvider((BCRYPT_ALG_HANDLE)state.algorithm, 0);
    state.hash = nullptr;
    state.algorithm = nullptr;
}

}  // namespace

Sha256::~Sha256() { release(*this); }

void sha256Begin(Sha256& state) {
    release(state);
    state.error = 0;
    // bcrypt.dll is delay-loaded; it must be in the process, from the system folder, before
    // the first call reaches it. Loading it again only counts up its references.
    if (!loadSystemDll(L"bcrypt.dll")) {
        state.error = dllNotFound;
        return;
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    NTSTATUS status = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) {
        state.error = (uint32_t)status;
        return;
    }
    state.algorithm = algorithm;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // No object buffer: since Windows 7 the provider allocates it.
    status = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) {
        state.error = (uint32_t)status;
        return;
    }
    state.hash = hash;
}

void sha256Add(Sha256& state, const void* data, uint32_t size) {
    if (state.error || !state.hash) return;
    NTSTATUS status = BCryptHashData((BCRYPT_HASH_HANDLE)state.hash, (PUCHAR)data, size, 0);
    if (!BCRYPT_SUCCESS(status)) state.error = (uint32_t)status;
}

bool sha256Finish(Sha256& state, std::string& digest) {
    digest.clear();
    if (!state.error && state.hash) {
        unsigned char out[32];
        NTSTATUS status = BCryptFinishHash((BCRYPT_HASH_HANDLE)state.hash, out, sizeof out, 0);
        if (BCRYPT_SUCCESS(status))
            digest.assign((const char*)out, sizeof out);
        else
            state.error = (uint32_t)status;
    }
    release(state);
    return digest.size() == 32;
}
