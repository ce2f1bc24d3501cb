// SaveSink and SaveContent: how a save file's content reaches the file.
//
// The content is put into a sink piece by piece (a line, a table's name, a
// cell); the sink gathers the pieces in a buffer of fixed size that its
// writer holds, and writes the buffer to the file each time it is full, so
// that no piece is ever copied into memory of its own. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "io/Descriptor.h"
#include "io/FileStatus.h"

class FileSystem;

//! Where a save's content goes. Pieces put one after another are written to
//! the file in that order, through the buffer handed to it; once a write
//! fails, what is put afterwards is dropped and the failure kept. Allocates
//! nothing and owns nothing: the file interface, the descriptor and the
//! buffer must outlive it.
class SaveSink {
  public:
    //! Writes to `file` through `files`, gathering in the `size` bytes at
    //! `buffer` (size > 0).
    SaveSink(FileSystem& files, const Descriptor& file, char* buffer, size_t size)
        : fileSystem(files), descriptor(file), start(buffer), at(buffer), end(buffer + size) {}
    SaveSink(const SaveSink&) = delete;
    SaveSink& operator=(const SaveSink&) = delete;

    //! Puts `piece` after what was put before.
    void put(std::string_view piece) {
        if (piece.size() <= static_cast<size_t>(end - at)) {
            if (!piece.empty()) {
                std::memcpy(at, piece.data(), piece.size());
                at += piece.size();
            }
        } else {
            putThroughWrites(piece);
        }
    }
    //! Puts one byte after what was put before.
    void put(char byte) {
        if (at == end) {
            writeHeld();
        }
        *at++ = byte;
    }
    //! True once a write has failed: what is put is dropped from then on.
    bool failed() const { return status.failed(); }
    //! Writes what the buffer still holds; gives the status of the first
    //! write that failed, or done once everything put has reached the file.
    FileStatus finish();

  private:
    //! put() of a piece larger than the room left: fills the buffer, writes
    //! it, and goes on with the rest.
    void putThroughWrites(std::string_view piece);
    //! Writes the buffer's content, unless a write has failed; it is empty
    //! afterwards either way.
    void writeHeld();

    FileSystem& fileSystem;
    const Descriptor& descriptor;
    char* const start;  //!< the buffer
    char* at;           //!< where the next piece goes
    char* const end;    //!< just past the buffer
    FileStatus status;  //!< the status of the first failed write
};

//! The content of a save file, put into a sink whole each time it is asked.
class SaveContent {
  public:
    virtual ~SaveContent() = default;
    //! Puts the whole content into `sink`, from its first byte: once, or a
    //! second time into a new sink when the writer must write it again. May
    //! stop early once sink.failed(), since the rest would be dropped.
    virtual void putInto(SaveSink& sink) = 0;
};
