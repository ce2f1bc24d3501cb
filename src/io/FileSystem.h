// FileSystem: every call the shell makes on files, behind one interface that
// main creates once and hands down: OPEN's reads (through the session), SAVE's
// writes (through the engine) and the listing of save names that Tab
// completion offers (through the line reader).
//
// Each operation does what the system call named beside it does and gives
// what it gives: -1 with errno set on failure. Paths are passed as C strings,
// so a path holding a NUL byte ends there: callers refuse such paths first. SystemFiles makes the
// calls themselves; a test derives from it and makes any call fail, so that a read error part-way
// through a replay or a full disk during a save can be produced on demand. The interface owns
// nothing: a descriptor it gives is the caller's, to be given back with close(). SystemFiles holds
// no state and is thread-safe as the system calls are.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // --- Reading a save file -------------------------------------------------

    //! open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), so that
    //! opening never waits (a FIFO without a writer would), then fcntl to
    //! clear O_NONBLOCK again, so that reads wait as usual. The descriptor is
    //! closed when the second step fails.
    virtual int openForReading(const std::string& path) = 0;
    //! fstat
    virtual int status(int fd, struct stat& result) = 0;
    //! read
    virtual ssize_t read(int fd, char* into, size_t size) = 0;
    //! The path `path` is known by however it is spelled: its canonical form
    //! where it can be made (std::filesystem::weakly_canonical), else its
    //! absolute form, lexically normal. Never fails.
    virtual std::string canonicalPath(const std::string& path) = 0;

    // --- Writing a save file -------------------------------------------------

    //! stat
    virtual int pathStatus(const std::string& path, struct stat& result) = 0;
    //! access
    virtual int access(const std::string& path, int mode) = 0;
    //! open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode): a file in
    //! `directory` that has no name yet.
    virtual int openUnnamed(const std::string& directory, mode_t mode) = 0;
    //! mkstemp: a new file under a unique name made from `pathTemplate`, whose
    //! last six characters are X; the name made is written into it.
    virtual int createNamed(std::string& pathTemplate) = 0;
    //! fchmod
    virtual int changeMode(int fd, mode_t mode) = 0;
    //! fchown
    virtual int changeOwner(int fd, uid_t owner, gid_t group) = 0;
    //! write
    virtual ssize_t write(int fd, const char* data, size_t size) = 0;
    //! fsync
    virtual int sync(int fd) = 0;
    //! close
    virtual int close(int fd) = 0;
    //! linkat of the file open as `fd` (through /proc/self/fd, or, where
    //! there is no /proc, by the descriptor itself with AT_EMPTY_PATH, which
    //! the system may refuse with ENOENT) to `path`, which must not exist yet.
    virtual int link(int fd, const std::string& path) = 0;
    //! rename
    virtual int rename(const std::string& from, const std::string& to) = 0;
    //! unlink
    virtual int unlink(const std::string& path) = 0;
    //! open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
    virtual int openDirectory(const std::string& directory) = 0;
    //! readlink: the text of the symbolic link `path`, into `target`.
    virtual ssize_t readLink(const std::string& path, std::string& target) = 0;

    // --- Listing save names --------------------------------------------------

    //! The names of the regular files (or links to them) in `directory`, in
    //! no particular order; none when it cannot be read.
    virtual std::vector<std::string> regularFiles(const std::string& directory) = 0;
};

//! The system's own calls.
class SystemFiles : public FileSystem {
  public:
    int openForReading(const std::string& path) override;
    int status(int fd, struct stat& result) override;
    ssize_t read(int fd, char* into, size_t size) override;
    std::string canonicalPath(const std::string& path) override;

    int pathStatus(const std::string& path, struct stat& result) override;
    int access(const std::string& path, int mode) override;
    int openUnnamed(const std::string& directory, mode_t mode) override;
    int createNamed(std::string& pathTemplate) override;
    int changeMode(int fd, mode_t mode) override;
    int changeOwner(int fd, uid_t owner, gid_t group) override;
    ssize_t write(int fd, const char* data, size_t size) override;
    int sync(int fd) override;
    int close(int fd) override;
    int link(int fd, const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int unlink(const std::string& path) override;
    int openDirectory(const std::string& directory) override;
    ssize_t readLink(const std::string& path, std::string& target) override;

    std::vector<std::string> regularFiles(const std::string& directory) override;
};
