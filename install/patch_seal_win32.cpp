// The seal in the program's own file, the signature over it, and SHA256SUMS against it.
#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include <cwchar>
#include <string>

#include "core/log.h"
#include "core/system_dlls.h"
#include "install/install.h"
#include "install/install_math.h"
#include "patch/patch_seal.h"
#include "install/sha256.h"

namespace {

// Far beyond any PE header a linker writes; a larger claim is no header worth reading.
constexpr uint64_t headerLimit = 1 << 20;

std::wstring ownPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, &path[0], (DWORD)path.size());
        if (got == 0) return std::wstring();
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        if (path.size() >= 32768) return std::wstring();
        path.resize(path.size() * 2);
    }
}

bool readAt(HANDLE file, uint64_t offset, uint64_t size, std::string& out) {
    out.assign((size_t)size, '\0');
    uint64_t done = 0;
    while (done < size) {
        OVERLAPPED at = {};
        at.Offset = (DWORD)(offset + done);
        at.OffsetHigh = (DWORD)((offset + done) >> 32);
        DWORD got = 0;
        if (!ReadFile(file, &out[(size_t)done], (DWORD)(size - done), &got, &at) || got == 0) return false;
        done += got;
    }
    return true;
}

// What the program's own file holds after its image. Damaged also stands for a file that could
// not be read: a program that cannot tell whether it is sealed must not install as if it were not.
PatchSeal readOwnSeal(HANDLE file, uint32_t& error) {
    auto unreadable = [&error]() {
        error = GetLastError();
        PatchSeal seal;
        seal.state = SealState::Damaged;
        return seal;
    };
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size)) return unreadable();
    const uint64_t fileSize = (uint64_t)size.QuadPart;
    std::string headers;
    if (!readAt(file, 0, fileSize < 4096 ? fileSize : 4096, headers)) return unreadable();
    PeExtent extent = readPeExtent(headers, fileSize);
    if (!extent.valid && extent.headerBytes > headers.size() && extent.headerBytes <= headerLimit) {
        if (!readAt(file, 0, extent.headerBytes, headers)) return unreadable();
        extent = readPeExtent(headers, fileSize);
    }
    // Windows started this file, so it is an image; headers this reader cannot follow hold no
    // seal make_patch.sh wrote.
    if (!extent.valid) {
        logLine(L"seal: the program's own headers cannot be read");
        return PatchSeal();
    }
    uint64_t tailSize = extent.certStart - extent.imageEnd;
    if (tailSize > patchSealTailLimit) tailSize = patchSealTailLimit;
    std::string tail;
    if (!readAt(file, extent.imageEnd, tailSize, tail)) return unreadable();
    return parsePatchSeal(tail);
}

// A result for which the signature still covers the program's bytes, and only its certificate
// is not one this system trusts (a self-signed or unknown root, an expired certificate without
// a timestamp): Windows runs such a program and names its publisher as unknown, and the program
// goes on as Windows does. Anything else (a changed byte, no signature, a certificate the
// system distrusts or knows revoked) is a program that was changed.
bool onlyUntrusted(uint32_t result) {
    switch (result) {
    case 0x800B0101u:  // CERT_E_EXPIRED
    case 0x800B0102u:  // CERT_E_VALIDITYPERIODNESTING
    case 0x800B0109u:  // CERT_E_UNTRUSTEDROOT
    case 0x800B010Au:  // CERT_E_CHAINING
    case 0x800B010Du:  // CERT_E_UNTRUSTEDTESTROOT
    case 0x800B0110u:  // CERT_E_WRONG_USAGE
    case 0x800B0112u:  // CERT_E_UNTRUSTEDCA
    case 0x80096019u:  // TRUST_E_BASIC_CONSTRAINTS
        return true;
    default:
        return false;
    }
}

// WinVerifyTrust on the open file, with nothing fetched from the network: no revocation check
// and only what is cached already for the chain. wintrust.dll is no KnownDLL and loads from the
// system folder by its full path, never from beside the program.
bool verifyOwnSignature(HANDLE file, const std::wstring& path, uint32_t& result) {
    typedef LONG(WINAPI * WinVerifyTrustFn)(HWND, GUID*, LPVOID);
    HMODULE wintrust = loadSystemDll(L"wintrust.dll") ? GetModuleHandleW(L"wintrust.dll") : nullptr;
    WinVerifyTrustFn verify = wintrust ? (WinVerifyTrustFn)(void*)GetProcAddress(wintrust, "WinVerifyTrust") : nullptr;
    if (!verify) {
        result = GetLastError();
        logLine(L"signature: wintrust.dll cannot be used (%lu)", (unsigned long)result);
        return false;
    }
    WINTRUST_FILE_INFO info = {};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = path.c_str();
    info.hFile = file;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    result = (uint32_t)verify((HWND)INVALID_HANDLE_VALUE, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    verify((HWND)INVALID_HANDLE_VALUE, &action, &data);
    if (result == 0) {
        logLine(L"signature: the program's signature covers it, and this system trusts its certificate");
        return true;
    }
    if (onlyUntrusted(result)) {
        logLine(L"signature: the program's signature covers it; its certificate is not trusted here (0x%08X)", result);
        return true;
    }
    logLine(L"signature: the program's signature does not cover it (0x%08X)", result);
    return false;
}

std::wstring resultDetail(uint32_t result) {
    wchar_t text[16];
    swprintf(text, 16, L"0x%08X", result);
    return text;
}

void refuseChanged(Preflight& check, const std::wstring& detail) {
    check.verdict = PreflightPatchChanged;
    check.key = "errChanged";
    check.detail = detail;
}

}  // namespace

bool checkPatchSeal(Preflight& check, const ListFile& sums) {
    const std::wstring path = ownPath();
    // No writer may change the file between the seal's read and the signature's check.
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const uint32_t code = GetLastError();
        logLine(L"seal: cannot open the program's own file (%lu)", (unsigned long)code);
        refuseChanged(check, errorCodeDetail(code));
        return false;
    }
    uint32_t error = 0;
    const PatchSeal seal = readOwnSeal(file, error);
    if (seal.state == SealState::None) {
        CloseHandle(file);
        logLine(L"seal: none; the patch is not vouched for by a signature");
        return true;
    }
    if (seal.state == SealState::Damaged) {
        CloseHandle(file);
        if (error)
            logLine(L"seal: cannot read the program's own file (%lu)", (unsigned long)error);
        else
            logLine(L"seal: the program's seal is damaged");
        refuseChanged(check, error ? errorCodeDetail(error) : L"");
        return false;
    }
    uint32_t result = 0;
    const bool covered = verifyOwnSignature(file, path, result);
    CloseHandle(file);
    if (!covered) {
        refuseChanged(check, resultDetail(result));
        return false;
    }
    // An unreadable list is refused by the checks of the list itself, which come next.
    if (sums.present && sums.error) return true;
    if (!sums.present) {
        logLine(L"seal: the program is sealed, but there is no SHA256SUMS beside it");
        refuseChanged(check, L"SHA256SUMS");
        return false;
    }
    if (!sha256Prepare()) {
        logLine(L"checksums: no SHA-256 from bcrypt.dll (0x%08lx)", (unsigned long)sha256PrepareError());
        check.verdict = PreflightBadChecksums;
        check.key = "errSumsHash";
        check.detail.clear();
        return false;
    }
    const std::string sealed = sealedListBytes(sums.bytes);
    Sha256 hash;
    sha256Begin(hash);
    if (!sealed.empty()) sha256Add(hash, sealed.data(), (uint32_t)sealed.size());
    std::string digest;
    if (!sha256Finish(hash, digest) || digest != seal.digest) {
        logLine(L"seal: SHA256SUMS is not the one the publisher signed");
        refuseChanged(check, L"SHA256SUMS");
        return false;
    }
    logLine(L"seal: SHA256SUMS is the one the publisher signed");
    return true;
}
