// The save-file writer: replaces a file's content as one step, so that a
// failed or interrupted save leaves the earlier file whole and nothing else.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

//! The file system calls the save writer makes, one function each, so that a
//! test can record their order and make any of them fail. Each does what the
//! system call named beside it does and gives what it gives: -1 with errno
//! set on failure.
class FileOperations {
  public:
    virtual ~FileOperations() = default;

    //! open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode): a file in
    //! `directory` that has no name yet.
    virtual int openUnnamed(const std::string& directory, mode_t mode);
    //! mkstemp: a new file under a unique name made from `pathTemplate`, whose
    //! last six characters are X; the name made is written into it.
    virtual int createNamed(std::string& pathTemplate);
    //! fchmod
    virtual int changeMode(int fd, mode_t mode);
    //! write
    virtual ssize_t write(int fd, const char* data, size_t size);
    //! fsync
    virtual int sync(int fd);
    //! close
    virtual int close(int fd);
    //! linkat of the file open as `fd` (through /proc/self/fd) to `path`,
    //! which must not exist yet.
    virtual int link(int fd, const std::string& path);
    //! rename
    virtual int rename(const std::string& from, const std::string& to);
    //! unlink
    virtual int unlink(const std::string& path);
    //! open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
    virtual int openDirectory(const std::string& directory);
};

//! Writes each of `lines` followed by a line feed to `path`. The content goes
//! into a file without a name in the target's directory (O_TMPFILE), which is
//! synced, linked under a temporary name beside the target and renamed over
//! it, and then the directory is synced; a process killed while writing thus
//! leaves nothing behind. Where the file system has no unnamed files, a
//! temporary file under a name of its own (".dbsave-" and six characters)
//! takes their place. The file keeps the permission bits of the file it
//! replaces (or gets those a new file would get). Refuses a path holding a
//! NUL byte and an existing file that is not writable. Gives false, having
//! removed any temporary file and left `path` as it was, when any step up to
//! the rename fails. Prints nothing. The calls go through `files`.
bool writeFileAtomically(const std::string& path, const std::vector<std::string_view>& lines,
                         FileOperations& files);
//! The same, with the system's own calls.
bool writeFileAtomically(const std::string& path, const std::vector<std::string_view>& lines);
