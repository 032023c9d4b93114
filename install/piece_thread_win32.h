// The copy engine's helpers: long-lived threads, one per archive for reading the next chunk and,
// when the archive is listed in a SHA256SUMS, one for hashing the chunk being written, so that
// reading, hashing and writing all overlap.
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

// A flush of the temp file through a handle of its own, so that the next writes go on while the
// system writes out the ones before.
struct FlushRequest {
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    std::atomic<int> state{0};  // 0: under way or idle; 1: left to the flusher; 2: returned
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
void beginFlush(PieceThread& helper, FlushRequest& request);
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
// A flush the copy stops waiting for (it was cancelled): whichever of the copy and the flusher
// comes last closes the request's handle and frees the request. True when the flush had returned
// already: the helper is then free again once waitPiece returns, and the request is the caller's.
bool abandonFlush(FlushRequest* request);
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

// Writes all of it to the temp file, in calls the page cache takes well, continuing a write that
// took less than asked. 0, or the Windows error code.
DWORD writeAll(HANDLE file, const BYTE* data, DWORD count);
