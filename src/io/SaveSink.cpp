/*
 * Drains the sink's buffer into the descriptor: a buffer that fills up goes out even in the middle
 * of a piece, and finish() sends the remainder.
 */
#include "io/SaveSink.h"

#include <cerrno>

#include "io/FileSystem.h"

void SaveSink::putThroughWrites(std::string_view piece) {
    for (;;) {
        const auto room = static_cast<size_t>(end - at);
        if (piece.size() <= room) {
            put(piece);
            return;
        }
        std::memcpy(at, piece.data(), room);
        at = end;
        piece.remove_prefix(room);
        writeHeld();
    }
}

void SaveSink::writeHeld() {
    // Resumes after partial writes and interruptions.
    const char* from = start;
    while (status.ok() && from < at) {
        const Transfer written = fileSystem.write(descriptor, from, static_cast<size_t>(at - from));
        if (written.status.error() == EINTR) {
            continue;
        }
        status = written.status;
        from += written.bytes;
    }
    // Also after a failure, so that put(char) has room for its byte and putThroughWrites() comes
    // to its end.
    at = start;
}

FileStatus SaveSink::finish() {
    writeHeld();
    return status;
}
