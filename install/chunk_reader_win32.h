// The copy engine's reader: one thread per archive that reads (and hashes) the next chunk while
// the install worker writes the current one.
#pragma once
#include <windows.h>

#include "install/sha256.h"

struct ReadRequest {
    HANDLE source = INVALID_HANDLE_VALUE;
    void* buffer = nullptr;
    DWORD wanted = 0;
    DWORD got = 0;
    bool ok = false;
    Sha256* hash = nullptr;  // the archive's hash when a SHA256SUMS lists it
};

struct ChunkReader {
    HANDLE thread = nullptr;     // none: every chunk is read on the caller's thread
    HANDLE requested = nullptr;  // auto-reset: a request waits for the thread
    HANDLE served = nullptr;     // auto-reset: the thread is done with it
    ReadRequest* request = nullptr;
    bool stopping = false;
};

void readChunk(ReadRequest& request);
// Without events or a thread the reader still works, only without the overlap.
void startChunkReader(ChunkReader& reader);
// The request (its buffer, and the source handle) belongs to the reader until waitChunk returns.
void beginChunk(ChunkReader& reader, ReadRequest& request);
void waitChunk(ChunkReader& reader);
void stopChunkReader(ChunkReader& reader);
