// One thread serves every piece of an archive in turn. A thread started per chunk made the
// installer copy about a tenth slower under Wine (bench/install_speed.sh): each start and end of
// a thread runs through the loader and every library the process has loaded, and the installer's
// window brings in many.
#include "install/piece_thread_win32.h"

namespace {

// How often a wait for a piece looks at the cancel flag.
constexpr DWORD stopLookMs = 100;

DWORD WINAPI helperMain(void* parameter) {
    PieceThread& helper = *(PieceThread*)parameter;
    for (;;) {
        WaitForSingleObject(helper.requested, INFINITE);
        if (helper.stopping) return 0;
        helper.work(helper.request);
        SetEvent(helper.served);
    }
}

void readChunk(ReadRequest& request) {
    request.got = 0;
    // A buffer that could not be allocated makes the read fail, which ends the copy as a read error.
    request.ok = request.buffer &&
                 ReadFile(request.source, request.buffer, request.wanted, &request.got, nullptr) != FALSE;
}

void runRead(void* request) { readChunk(*(ReadRequest*)request); }
void runHash(void* request) {
    HashRequest& piece = *(HashRequest*)request;
    if (piece.hash) sha256Add(*piece.hash, piece.data, piece.size);
}

void begin(PieceThread& helper, void (*work)(void*), void* request) {
    helper.work = work;
    helper.request = request;
    if (helper.thread)
        SetEvent(helper.requested);
    else
        work(request);
}

}  // namespace

PieceThread* startPieceThread() {
    PieceThread* helper = new PieceThread();
    helper->requested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    helper->served = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (helper->requested && helper->served) helper->thread = CreateThread(nullptr, 0, helperMain, helper, 0, nullptr);
    return helper;
}

void beginRead(PieceThread& helper, ReadRequest& request) { begin(helper, runRead, &request); }
void beginPiece(PieceThread& helper, void (*work)(void*), void* request) { begin(helper, work, request); }
void beginHash(PieceThread& helper, HashRequest& request) { begin(helper, runHash, &request); }

void waitPiece(PieceThread& helper) {
    if (helper.thread) WaitForSingleObject(helper.served, INFINITE);
}

bool waitPieceUnless(PieceThread& helper, const std::atomic<int32_t>& stop, DWORD milliseconds) {
    if (!helper.thread) return true;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (WaitForSingleObject(helper.served, stopLookMs) == WAIT_OBJECT_0) return true;
        if (stop.load(std::memory_order_relaxed)) return false;
        if (milliseconds != INFINITE && GetTickCount64() - start >= milliseconds) return false;
    }
}

bool cancelStuckPiece(PieceThread& helper, DWORD milliseconds) {
    if (!helper.thread) return true;
    // The call may come just before the read starts or after it ended; then it cancels nothing,
    // so it is repeated while the wait goes on.
    const ULONGLONG start = GetTickCount64();
    do {
        CancelSynchronousIo(helper.thread);
        if (WaitForSingleObject(helper.served, stopLookMs) == WAIT_OBJECT_0) return true;
    } while (GetTickCount64() - start < milliseconds);
    return false;
}

ReadChunks* allocReadChunks(HANDLE source, DWORD size) {
    ReadChunks* chunks = new ReadChunks();
    for (int i = 0; i < 2; ++i) {
        chunks->buffers[i] = (BYTE*)VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        chunks->reads[i].source = source;
        chunks->reads[i].buffer = chunks->buffers[i];
        chunks->reads[i].wanted = size;
    }
    return chunks;
}

void freeReadChunks(ReadChunks* chunks) {
    for (BYTE* buffer : chunks->buffers)
        if (buffer) VirtualFree(buffer, 0, MEM_RELEASE);
    delete chunks;
}

void stopPieceThread(PieceThread* helper) {
    if (!helper) return;
    if (helper->thread) {
        helper->stopping = true;
        SetEvent(helper->requested);
        WaitForSingleObject(helper->thread, INFINITE);
        CloseHandle(helper->thread);
    }
    if (helper->requested) CloseHandle(helper->requested);
    if (helper->served) CloseHandle(helper->served);
    delete helper;
}
