#include "io/SaveFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>

namespace {

// Writes all of `data`, resuming after partial writes and interruptions.
bool writeAll(FileSystem& files, int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = files.write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The directory part of `path`, with its trailing slash; empty for a bare name.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes each line and a line feed from the first line on, gathered into
// chunks of 256 KiB: a line that does not fit in what is left of a chunk
// fills it and goes on in the next, so the chunk never grows.
bool writeLines(FileSystem& files, int fd, const SaveLines& lines) {
    constexpr size_t chunkSize = size_t{256} << 10;
    std::string chunk;
    chunk.reserve(chunkSize);
    lines.rewind();
    std::string_view line;
    while (lines.next(line)) {
        for (;;) {
            const size_t room = chunkSize - chunk.size();
            if (line.size() < room) {
                chunk += line;
                chunk += '\n';
                break;
            }
            chunk += line.substr(0, room);
            line.remove_prefix(room);
            if (!writeAll(files, fd, chunk)) {
                return false;
            }
            chunk.clear();
        }
    }
    return writeAll(files, fd, chunk);
}

// The file a save to `path` replaces: `path` itself, or, when it is a
// symbolic link, the file at the end of its links, each relative one read
// from the directory of the link that holds it. Found once, so that the
// content is written beside that file and renamed over it, and the links
// stay as they are. Empty when the links go round or on for longer than
// the kernel itself follows (40).
std::string fileBehindLinks(FileSystem& files, const std::string& path) {
    constexpr int mostLinks = 40;
    std::string current = path;
    std::string target;
    for (int step = 0; step <= mostLinks; ++step) {
        // Not a link (EINVAL) or nothing there (ENOENT): this is the file. Any
        // other failure is met again, and reported, by the steps that follow.
        if (files.readLink(current, target) < 0) {
            return current;
        }
        if (target.starts_with('/')) {
            current = target;
        } else {
            current = directoryOf(current).append(target);
        }
    }
    return {};
}

// The replaced file's owner and group, given to the new one where this
// process may: root gives any, a user only a group of its own (EPERM
// otherwise, as for a user not mapped in a namespace, EINVAL). False only
// for another failure.
bool keepOwner(FileSystem& files, int fd, const struct stat& replaced) {
    if (replaced.st_uid == ::geteuid() && replaced.st_gid == ::getegid()) {
        return true;  // the new file has them already
    }
    if (files.changeOwner(fd, replaced.st_uid, replaced.st_gid) == 0) {
        return true;
    }
    if (errno == EPERM && replaced.st_gid != ::getegid() &&
        files.changeOwner(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0) {
        return true;
    }
    return errno == EPERM || errno == EINVAL;
}

// Gives the open content file its owner and mode and fills it with the lines,
// synced. The owner comes first, since changing it clears the set-user-ID
// and set-group-ID bits that the mode may hold.
bool fillContent(FileSystem& files, int fd, mode_t mode, const struct stat* replaced,
                 const SaveLines& lines) {
    return (replaced == nullptr || keepOwner(files, fd, *replaced)) &&
           files.changeMode(fd, mode) == 0 && writeLines(files, fd, lines) && files.sync(fd) == 0;
}

// The mode the saved file gets: that of the regular file it replaces, or the
// one any new file would get.
mode_t modeFor(bool replacing, const struct stat& existing) {
    if (replacing && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the unnamed file `fd` a temporary name in `directory`, short and fixed
// in length; empty when it cannot be linked.
std::string linkUnderTemporaryName(FileSystem& files, int fd, const std::string& directory) {
    std::mt19937_64 random{std::random_device{}()};
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = directory + ".dbsave-";
        for (int i = 0; i < 6; ++i) {
            name += letters[random() % letters.size()];
        }
        if (files.link(fd, name) == 0) {
            return name;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return {};
}

// Opens a new file under a temporary name beside the replaced file, written
// into `temporary` (left empty when none can be made, and -1 given).
int openNamedFile(FileSystem& files, const std::string& directory, std::string& temporary) {
    temporary = directory + ".dbsave-XXXXXX";
    const int named = files.createNamed(temporary);
    if (named < 0) {
        temporary.clear();
    }
    return named;
}

// Opens the file the content is written into: an unnamed one, or, where the
// file system has none, one named `temporary` (which is then filled in).
// Gives -1 when neither can be made.
int openContentFile(FileSystem& files, const std::string& directory, mode_t mode,
                    std::string& temporary) {
    const int fd = files.openUnnamed(directory.empty() ? "." : directory, mode);
    // Without O_TMPFILE in the kernel the flags ask to write a directory.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    return openNamedFile(files, directory, temporary);
}

// True when a failed link says that an unnamed file cannot be linked here at
// all (no /proc, and no right to link a descriptor), rather than that this
// link failed.
bool cannotLinkUnnamed(int error) {
    return error == ENOENT || error == EPERM || error == EACCES;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const SaveLines& lines, FileSystem& files) {
    // The system calls below end a path at its first NUL byte, so a name
    // holding one would replace another file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    const std::string target = fileBehindLinks(files, path);
    if (target.empty()) {
        errno = ELOOP;
        return false;
    }
    // The content is written beside the file it replaces so that rename()
    // cannot cross file systems.
    const std::string directory = directoryOf(target);
    // A file that could not be opened for writing in place is not replaced
    // either: a save file made read-only stays as it is.
    struct stat existing {};
    const bool replacing = files.pathStatus(target, existing) == 0;
    if (replacing && files.access(target, W_OK) != 0) {
        return false;
    }
    const mode_t mode = modeFor(replacing, existing);
    const struct stat* const replaced =
        replacing && S_ISREG(existing.st_mode) ? &existing : nullptr;
    std::string temporary;  // the content's name, once it has one
    int fd = openContentFile(files, directory, mode, temporary);
    if (fd < 0) {
        return false;
    }
    // The creation mode is masked by the umask (or private, for mkstemp).
    bool ok = fillContent(files, fd, mode, replaced, lines);
    if (ok && temporary.empty()) {
        temporary = linkUnderTemporaryName(files, fd, directory);
        ok = !temporary.empty();
        if (!ok && cannotLinkUnnamed(errno)) {
            // The unnamed file goes; the content is written again under a name.
            files.close(fd);
            fd = openNamedFile(files, directory, temporary);
            if (fd < 0) {
                return false;
            }
            ok = fillContent(files, fd, mode, replaced, lines);
        }
    }
    ok = (files.close(fd) == 0) && ok;
    ok = ok && files.rename(temporary, target) == 0;
    if (!ok) {
        const int error = errno;  // the failed step's reason, kept for the caller
        if (!temporary.empty()) {
            files.unlink(temporary);
        }
        errno = error;
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    const int dirFd = files.openDirectory(directory.empty() ? "." : directory);
    if (dirFd >= 0) {
        files.sync(dirFd);
        files.close(dirFd);
    }
    return true;
}
