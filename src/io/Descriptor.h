// Descriptor: an open file descriptor owned by one object, closed through the
// file interface that opened it. Every descriptor the shell opens for a save
// file, a replayed file or a directory is held by one, so that it is closed
// however the code that holds it ends, a thrown std::bad_alloc included.
//
// Transfer: what one read or write gives back.
//
// Both report as every file call does, with a FileStatus.
//
// Not thread-safe.
#pragma once

#include <cstddef>

#include "io/FileStatus.h"

class FileSystem;

//! The bytes one read or write moved, or why it failed.
struct Transfer {
    size_t bytes = 0;   //!< moved; 0 at the end of input (when the status is done)
    FileStatus status;  //!< done when the call succeeded
};

//! Owns one open descriptor, or none. Move-only: a move hands the descriptor
//! over and leaves the source holding none.
class Descriptor {
  public:
    //! Holds no descriptor.
    Descriptor() = default;
    //! Owns `fd` (which must be open), to be closed through `files`, which
    //! must outlive this.
    Descriptor(FileSystem& files, int fd) : fileSystem(&files), descriptor(fd) {}
    //! Closes the descriptor held, if any; the close's error is lost (see close()).
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    //! True while a descriptor is held.
    explicit operator bool() const { return descriptor >= 0; }
    //! The descriptor's number, -1 when none is held; it stays owned here.
    int get() const { return descriptor; }

    //! Closes the descriptor now, through FileSystem::close, and gives that
    //! call's status, done when none was held. None is held afterwards,
    //! whatever the close gave: a failed close is not retried.
    FileStatus close();

  private:
    FileSystem* fileSystem = nullptr;
    int descriptor = -1;
};
