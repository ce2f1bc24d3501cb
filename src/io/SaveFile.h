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
    //! fchown
    virtual int changeOwner(int fd, uid_t owner, gid_t group);
    //! write
    virtual ssize_t write(int fd, const char* data, size_t size);
    //! fsync
    virtual int sync(int fd);
    //! close
    virtual int close(int fd);
    //! linkat of the file open as `fd` (through /proc/self/fd, or, where
    //! there is no /proc, by the descriptor itself with AT_EMPTY_PATH, which
    //! the system may refuse with ENOENT) to `path`, which must not exist yet.
    virtual int link(int fd, const std::string& path);
    //! rename
    virtual int rename(const std::string& from, const std::string& to);
    //! unlink
    virtual int unlink(const std::string& path);
    //! open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
    virtual int openDirectory(const std::string& directory);
    //! readlink: the text of the symbolic link `path`, into `target`.
    virtual ssize_t readLink(const std::string& path, std::string& target);
};

//! Writes each of `lines` followed by a line feed to `path`. When `path` is
//! a symbolic link, the file it leads to (through every link, followed
//! once, before anything is written) is replaced instead, and the link stays
//! as it is; a link to nothing gives a new file where it points, when that
//! directory exists. The content goes into a file without a name in the
//! replaced file's directory (O_TMPFILE), which is synced, linked under a
//! temporary name beside it and renamed over it, and then the directory is
//! synced; a process killed while writing thus leaves nothing behind. Where
//! the file system has no unnamed files, or one cannot be linked (no /proc,
//! and no right to link a descriptor), a temporary file under a name of its
//! own (".dbsave-" and six characters) takes their place, written, synced
//! and renamed in the same order. The file keeps the permission bits of the
//! file it replaces (or gets those a new file would get), and its owner and
//! group where the process may give them (root, or a group of the user's
//! own). Refuses a path holding a NUL byte, links that go round or on for
//! more than 40 steps, and an existing file that is not writable. Gives
//! false, having removed any temporary file and left the file as it was,
//! when any step up to the rename fails. Prints nothing. The calls go
//! through `files`.
bool writeFileAtomically(const std::string& path, const std::vector<std::string_view>& lines,
                         FileOperations& files);
//! The same, with the system's own calls.
bool writeFileAtomically(const std::string& path, const std::vector<std::string_view>& lines);
