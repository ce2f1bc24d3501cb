// FileSystem: every call the shell makes on files, behind one interface that
// main creates once and hands down: OPEN's reads (through the session), SAVE's
// writes (through the engine) and the listing of save names that Tab
// completion offers (through the line reader).
//
// Each operation makes the system call named beside it and gives how it
// ended back as a FileStatus: done, or the errno of the call that failed.
// Nothing is left in errno for the caller to read. A descriptor it opens comes
// back owned by a Descriptor, which closes it through this interface (close
// below) when it goes or is closed, so no descriptor outlives its holder.
// The calls of a save take their paths as C strings, held by the caller in
// room of its own, so that a save allocates nothing; a path holding a NUL
// byte ends there, so callers refuse such paths first. SystemFiles makes the calls themselves; a
// test derives from it and makes any call fail, so that a read error part-way
// through a replay or a full disk during a save can be produced on demand.
// The interface owns nothing; a Descriptor it gives refers to it, so it must
// outlive every one of them. SystemFiles holds no state and is thread-safe as
// the system calls are.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "io/Descriptor.h"
#include "io/FileStatus.h"
#include "io/FixedPath.h"

//! read(2) of at most `size` bytes of the descriptor `fd`, one the shell did
//! not open through a FileSystem (standard input), into `into`, as
//! SystemFiles::read reads: the count, 0 at the end, or the failure's status.
Transfer readDescriptor(int fd, char* into, size_t size);

//! What an open gives back: the descriptor opened, or, holding none, why not.
struct Opened {
    Descriptor file;    //!< holds the descriptor when the open succeeded
    FileStatus status;  //!< why it failed; done when it succeeded
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // --- Reading a save file -------------------------------------------------

    //! open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), so that
    //! opening never waits (a FIFO without a writer would), then fcntl to
    //! clear O_NONBLOCK again, so that reads wait as usual. When the second
    //! step fails, the descriptor is closed and its errno given.
    virtual Opened openForReading(const std::string& path) = 0;
    //! fstat of `file` into `result`; gives its status.
    virtual FileStatus status(const Descriptor& file, struct stat& result) = 0;
    //! read of at most `size` bytes of `file` into `into`: the count, 0 at the
    //! end of the file, or the errno of its failure (EINTR too: the caller
    //! reads again).
    virtual Transfer read(const Descriptor& file, char* into, size_t size) = 0;
    //! The path `path` is known by however it is spelled: its canonical form
    //! where it can be made (std::filesystem::weakly_canonical), else its
    //! absolute form, lexically normal. Never fails.
    virtual std::string canonicalPath(const std::string& path) = 0;

    // --- Writing a save file -------------------------------------------------

    //! stat of `path` into `result`; gives its status.
    virtual FileStatus pathStatus(const char* path, struct stat& result) = 0;
    //! access(path, mode): done when allowed.
    virtual FileStatus access(const char* path, int mode) = 0;
    //! open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode): a file in
    //! `directory` that has no name yet.
    virtual Opened openUnnamed(const char* directory, mode_t mode) = 0;
    //! mkstemp: a new file under a unique name made from `pathTemplate`, whose
    //! last six characters are X; the name made is written into it.
    virtual Opened createNamed(char* pathTemplate) = 0;
    //! fchmod; gives its status.
    virtual FileStatus changeMode(const Descriptor& file, mode_t mode) = 0;
    //! fchown; gives its status.
    virtual FileStatus changeOwner(const Descriptor& file, uid_t owner, gid_t group) = 0;
    //! write of at most `size` bytes of `data` to `file`: the count written,
    //! or the errno of its failure (EINTR too: the caller writes again).
    virtual Transfer write(const Descriptor& file, const char* data, size_t size) = 0;
    //! fsync; gives its status.
    virtual FileStatus sync(const Descriptor& file) = 0;
    //! linkat of the file open as `file` (through /proc/self/fd, or, where
    //! there is no /proc, by the descriptor itself with AT_EMPTY_PATH, which
    //! the system may refuse with ENOENT) to `path`, which must not exist yet.
    //! Gives its status.
    virtual FileStatus link(const Descriptor& file, const char* path) = 0;
    //! rename; gives its status.
    virtual FileStatus rename(const char* from, const char* to) = 0;
    //! unlink; gives its status.
    virtual FileStatus unlink(const char* path) = 0;
    //! open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
    virtual Opened openDirectory(const char* directory) = 0;
    //! readlink: the text of the symbolic link `path`, into `target` (emptied
    //! when it fails). Gives its status (EINVAL: no link; ENOENT: nothing
    //! there; ENAMETOOLONG: a text that does not fit in a FixedPath).
    virtual FileStatus readLink(const char* path, FixedPath& target) = 0;

    // --- Listing save names --------------------------------------------------

    //! The names of the regular files (or links to them) in `directory`, in
    //! no particular order; none when it cannot be read.
    virtual std::vector<std::string> regularFiles(const std::string& directory) = 0;

  protected:
    //! close of a descriptor this interface opened; gives its status. Only
    //! the Descriptor that owns `fd` calls it, once.
    virtual FileStatus close(int fd) = 0;
    friend class Descriptor;
};

//! The system's own calls.
class SystemFiles : public FileSystem {
  public:
    Opened openForReading(const std::string& path) override;
    FileStatus status(const Descriptor& file, struct stat& result) override;
    Transfer read(const Descriptor& file, char* into, size_t size) override;
    std::string canonicalPath(const std::string& path) override;

    FileStatus pathStatus(const char* path, struct stat& result) override;
    FileStatus access(const char* path, int mode) override;
    Opened openUnnamed(const char* directory, mode_t mode) override;
    Opened createNamed(char* pathTemplate) override;
    FileStatus changeMode(const Descriptor& file, mode_t mode) override;
    FileStatus changeOwner(const Descriptor& file, uid_t owner, gid_t group) override;
    Transfer write(const Descriptor& file, const char* data, size_t size) override;
    FileStatus sync(const Descriptor& file) override;
    FileStatus link(const Descriptor& file, const char* path) override;
    FileStatus rename(const char* from, const char* to) override;
    FileStatus unlink(const char* path) override;
    Opened openDirectory(const char* directory) override;
    FileStatus readLink(const char* path, FixedPath& target) override;

    std::vector<std::string> regularFiles(const std::string& directory) override;

  protected:
    FileStatus close(int fd) override;
};
