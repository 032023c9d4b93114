// The install's helpers: long-lived threads, one per archive for each kind of work (reading the
// next chunk, hashing and writing the one before, flushing), so that they all overlap.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "install/sha256.h"

struct ReadRequest {
    HANDLE source = INVALID_HANDLE_VALUE;
    void* buffer = nullptr;
    DWORD wanted = 0;
    DWORD got = 0;
    bool ok = false;
};

struct HashRequest {
    Sha256* hash = nullptr;
    const void* data = nullptr;
    DWORD size = 0;
};

struct PieceThread {
    HANDLE thread = nullptr;     // none: every piece is done on the caller's thread
    HANDLE requested = nullptr;  // auto-reset: a piece waits for the thread
    HANDLE served = nullptr;     // auto-reset: the thread is done with it
    void (*work)(void*) = nullptr;
    void* request = nullptr;
    bool stopping = false;
};

// On the heap, so that a helper whose piece never comes back can be left to it (see
// cancelStuckPiece) without pointing into a stack frame that is gone. Without events or a thread
// the helper still works, only without the overlap.
PieceThread* startPieceThread();
// The request (its buffer, and the source handle or the hash) belongs to the helper until the
// piece is back; one piece at a time.
void beginRead(PieceThread& helper, ReadRequest& request);
void beginHash(PieceThread& helper, HashRequest& request);
// Any other piece: work(request) on the helper's thread.
void beginPiece(PieceThread& helper, void (*work)(void*), void* request);
void waitPiece(PieceThread& helper);
// Waits for the piece while looking at `stop` a few times a second, at most `milliseconds`
// (INFINITE: as long as it takes). False when the piece is still out: stop was set, or the time ran out.
bool waitPieceUnless(PieceThread& helper, const std::atomic<int32_t>& stop, DWORD milliseconds);
// A read that does not come back (a dropped network share, a failing stick): the system is asked
// to cancel it, and it gets a moment to return. False when it still has not; the helper, its
// request and everything the request points at then stay the piece's until it returns, for the
// rest of the process: never stop or free them.
bool cancelStuckPiece(PieceThread& helper, DWORD milliseconds);
void stopPieceThread(PieceThread* helper);

// Two buffers of `size` bytes and the reads of `source` into them, the one the reader fills while
// the caller works on the other. On the heap: a read that never comes back keeps them (see
// cancelStuckPiece). A buffer that could not be allocated makes its read fail.
struct ReadChunks {
    BYTE* buffers[2] = {nullptr, nullptr};
    ReadRequest reads[2];
};
ReadChunks* allocReadChunks(HANDLE source, DWORD size);
void freeReadChunks(ReadChunks* chunks);

