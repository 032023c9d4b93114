// One thread serves every chunk of an archive in turn. A thread started per chunk made the
// installer copy about a tenth slower under Wine (bench/install_speed.sh): each start and end of
// a thread runs through the loader and every library the process has loaded, and the installer's
// window brings in many.
#include "install/chunk_reader_win32.h"

namespace {

DWORD WINAPI readerMain(void* parameter) {
    ChunkReader& reader = *(ChunkReader*)parameter;
    for (;;) {
        WaitForSingleObject(reader.requested, INFINITE);
        if (reader.stopping) return 0;
        readChunk(*reader.request);
        SetEvent(reader.served);
    }
}

}  // namespace

void readChunk(ReadRequest& request) {
    request.got = 0;
    // A buffer that could not be allocated makes the read fail, which ends the copy as a read error.
    request.ok = request.buffer &&
                 ReadFile(request.source, request.buffer, request.wanted, &request.got, nullptr) != FALSE;
    // Hashed by the reader, while the worker writes the piece before: the pieces reach the hash
    // in order, since a request is made only once the one before it has been served.
    if (request.ok && request.hash) sha256Add(*request.hash, request.buffer, request.got);
}

void startChunkReader(ChunkReader& reader) {
    reader.requested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    reader.served = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (reader.requested && reader.served) reader.thread = CreateThread(nullptr, 0, readerMain, &reader, 0, nullptr);
}

void beginChunk(ChunkReader& reader, ReadRequest& request) {
    reader.request = &request;
    if (reader.thread)
        SetEvent(reader.requested);
    else
        readChunk(request);
}

void waitChunk(ChunkReader& reader) {
    if (reader.thread) WaitForSingleObject(reader.served, INFINITE);
}

void stopChunkReader(ChunkReader& reader) {
    if (reader.thread) {
        reader.stopping = true;
        SetEvent(reader.requested);
        WaitForSingleObject(reader.thread, INFINITE);
        CloseHandle(reader.thread);
    }
    if (reader.requested) CloseHandle(reader.requested);
    if (reader.served) CloseHandle(reader.served);
    reader = ChunkReader{};
}
