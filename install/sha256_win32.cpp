#include <windows.h>
#include <bcrypt.h>

#include "core/system_dlls.h"
#include "install/sha256.h"

namespace {

// STATUS_UNSUCCESSFUL: a record that was never started, or finished already.
constexpr uint32_t notStarted = 0xC0000001u;

// bcrypt.dll is not a KnownDLL: it is delay-loaded and loaded here by its full system path, so
// a bcrypt.dll beside the installer (in a player's Downloads folder) is never the one that runs.
// One algorithm handle serves every hash of the process; Windows lets threads share it.
struct Provider {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    DWORD objectSize = 0;
    uint32_t error = 0;
};

const Provider& provider() {
    static const Provider opened = [] {
        Provider p;
        if (!loadSystemDll(L"bcrypt.dll")) {
            DWORD code = GetLastError();
            p.error = code ? code : ERROR_MOD_NOT_FOUND;
            return p;
        }
        NTSTATUS status = BCryptOpenAlgorithmProvider(&p.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        if (status < 0) {
            p.algorithm = nullptr;
            p.error = (uint32_t)status;
            return p;
        }
        ULONG got = 0;
        status = BCryptGetProperty(p.algorithm, BCRYPT_OBJECT_LENGTH, (PUCHAR)&p.objectSize, sizeof(p.objectSize),
                                   &got, 0);
        if (status < 0 || got != sizeof(p.objectSize)) {
            BCryptCloseAlgorithmProvider(p.algorithm, 0);
            p.algorithm = nullptr;
            p.error = status < 0 ? (uint32_t)status : notStarted;
        }
        return p;
    }();
    return opened;
}

void release(Sha256& state) {
    if (state.handle) BCryptDestroyHash((BCRYPT_HASH_HANDLE)state.handle);
    if (state.object) HeapFree(GetProcessHeap(), 0, state.object);
    state.handle = nullptr;
    state.object = nullptr;
}

}  // namespace

bool sha256Prepare() { return provider().algorithm != nullptr; }
uint32_t sha256PrepareError() { return provider().error; }

Sha256::~Sha256() { release(*this); }

void sha256Begin(Sha256& state) {
    release(state);
    state.error = 0;
    const Provider& p = provider();
    if (!p.algorithm) {
        state.error = p.error ? p.error : notStarted;
        return;
    }
    state.object = HeapAlloc(GetProcessHeap(), 0, p.objectSize ? p.objectSize : 1);
    if (!state.object) {
        state.error = (uint32_t)STATUS_NO_MEMORY;
        return;
    }
    BCRYPT_HASH_HANDLE handle = nullptr;
    NTSTATUS status = BCryptCreateHash(p.algorithm, &handle, (PUCHAR)state.object, p.objectSize, nullptr, 0, 0);
    if (status < 0) {
        state.error = (uint32_t)status;
        release(state);
        return;
    }
    state.handle = handle;
}

void sha256Add(Sha256& state, const void* data, uint32_t size) {
    if (state.error || !state.handle || size == 0) return;
    NTSTATUS status = BCryptHashData((BCRYPT_HASH_HANDLE)state.handle, (PUCHAR)data, size, 0);
    if (status < 0) state.error = (uint32_t)status;
}

bool sha256Finish(Sha256& state, std::string& digest) {
    digest.clear();
    if (!state.error && state.handle) {
        unsigned char out[32];
        NTSTATUS status = BCryptFinishHash((BCRYPT_HASH_HANDLE)state.handle, out, sizeof(out), 0);
        if (status < 0)
            state.error = (uint32_t)status;
        else
            digest.assign((const char*)out, sizeof(out));
    } else if (!state.error) {
        state.error = notStarted;
    }
    release(state);
    return digest.size() == 32;
}
