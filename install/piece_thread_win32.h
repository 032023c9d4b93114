// The copy engine's helpers: long-lived threads, one per archive for reading the next chunk and,
// when the archive is listed in a SHA256SUMS, one for hashing the chunk being written, so that
// reading, hashing and writing all overlap.
#pragma once
#include <windows.h>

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

// Reads on the caller's thread: the engine's first chunk, before there is anything to overlap.
void readChunk(ReadRequest& request);

// Without events or a thread the helper still works, only without the overlap.
void startPieceThread(PieceThread& helper);
// The request (its buffer, and the source handle or the hash) belongs to the helper until
// waitPiece returns; one piece at a time.
void beginRead(PieceThread& helper, ReadRequest& request);
void beginHash(PieceThread& helper, HashRequest& request);
void waitPiece(PieceThread& helper);
void stopPieceThread(PieceThread& helper);
