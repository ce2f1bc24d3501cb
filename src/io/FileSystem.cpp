/*
 * Wraps the system's file calls so that each failure comes back as a value holding errno and each
 * opened file as a Descriptor that closes itself through this same object. Two small helpers turn
 * the C results into those values. A new file is made either without a name, and given one later
 * by link, or under a made-up name from a template. The path and listing functions use the
 * standard library's forms that report through an error code.
 */
#include "io/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

// What a call that gives 0 or -1 and errno gives as a value.
FileStatus statusOf(int result) {
    // Reads errno, so it must be given the result directly, before another call can change it.
    return result == 0 ? FileStatus() : FileStatus::fromErrno(errno);
}

// What a read or write that gives a count or -1 and errno gives as a value.
Transfer transferOf(ssize_t count) {
    if (count < 0) {
        return {0, FileStatus::fromErrno(errno)};
    }
    return {static_cast<size_t>(count), {}};
}

}  // namespace

Transfer readDescriptor(int fd, char* into, size_t size) {
    return transferOf(::read(fd, into, size));
}

// --- Reading -------------------------------------------------------------------

Opened SystemFiles::openForReading(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait. O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of programs
    // started with exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, FileStatus::fromErrno(errno)};
    }
    // Nothing here can throw before the descriptor is handed over.
    const int flags = ::fcntl(fd, F_GETFL);
    // The flag was needed for the open alone; it is cleared so that later reads wait for data as
    // usual.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return {{}, FileStatus::fromErrno(error)};
    }
    return {Descriptor(*this, fd), {}};
}

FileStatus SystemFiles::status(const Descriptor& file, struct stat& result) {
    return statusOf(::fstat(file.get(), &result));
}

Transfer SystemFiles::read(const Descriptor& file, char* into, size_t size) {
    return readDescriptor(file.get(), into, size);
}

std::string SystemFiles::canonicalPath(const std::string& path) {
    std::error_code error;
    // Resolves links in the part of the path that exists and tidies the rest as text. If that
    // fails, the path is made absolute and tidied as text alone, with links left in it.
    std::string canonical = std::filesystem::weakly_canonical(path, error).string();
    if (error) {
        canonical = std::filesystem::absolute(path, error).lexically_normal().string();
    }
    return canonical;
}

// --- Writing -------------------------------------------------------------------

FileStatus SystemFiles::pathStatus(const char* path, struct stat& result) {
    return statusOf(::stat(path, &result));
}

FileStatus SystemFiles::access(const char* path, int mode) {
    return statusOf(::access(path, mode));
}

Opened SystemFiles::openUnnamed(const char* directory, mode_t mode) {
    // O_TMPFILE makes a file with no name in the directory, which vanishes when closed unless link
    // has named it. Not every file system supports it, so callers must expect this to fail.
    const int fd = ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        return {{}, FileStatus::fromErrno(errno)};
    }
    return {Descriptor(*this, fd), {}};
}

Opened SystemFiles::createNamed(char* pathTemplate) {
    // mkstemp writes the chosen name over the X's at the template's end, so the caller's buffer
    // holds the real path afterwards.
    const int fd = ::mkstemp(pathTemplate);
    if (fd < 0) {
        return {{}, FileStatus::fromErrno(errno)};
    }
    return {Descriptor(*this, fd), {}};
}

FileStatus SystemFiles::changeOwner(const Descriptor& file, uid_t owner, gid_t group) {
    return statusOf(::fchown(file.get(), owner, group));
}

FileStatus SystemFiles::readLink(const char* path, FixedPath& target) {
    // readlink cuts a text that does not fit off at the room's end, without
    // a NUL byte: a text that fills the room may be cut.
    const ssize_t length = ::readlink(path, target.data(), FixedPath::capacity);
    // A length equal to the capacity is refused even if the text just fits, since the two cases
    // look alike. No errno exists for that, so ENAMETOOLONG is given.
    if (length < 0 || static_cast<size_t>(length) >= FixedPath::capacity) {
        target.clear();
        return FileStatus::fromErrno(length < 0 ? errno : ENAMETOOLONG);
    }
    target.resize(static_cast<size_t>(length));
    return {};
}

FileStatus SystemFiles::changeMode(const Descriptor& file, mode_t mode) {
    return statusOf(::fchmod(file.get(), mode));
}

Transfer SystemFiles::write(const Descriptor& file, const char* data, size_t size) {
    return transferOf(::write(file.get(), data, size));
}

FileStatus SystemFiles::sync(const Descriptor& file) {
    return statusOf(::fsync(file.get()));
}

FileStatus SystemFiles::close(int fd) {
    return statusOf(::close(fd));
}

FileStatus SystemFiles::link(const Descriptor& file, const char* path) {
    constexpr std::string_view procFd = "/proc/self/fd/";
    // With a 32-bit int, digits10 is 9, so 11 bytes follow the prefix: up to ten digits, as in
    // 2147483647, and a NUL. The zero fill supplies that NUL, which to_chars does not write.
    char self[procFd.size() + std::numeric_limits<int>::digits10 + 2] = {};
    procFd.copy(self, procFd.size());
    std::to_chars(self + procFd.size(), self + sizeof(self) - 1, file.get());
    // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW makes the new name point to the open
    // file instead of to that entry.
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    // Other errors are final, such as EEXIST when the path is already taken.
    if (errno != ENOENT) {
        return FileStatus::fromErrno(errno);
    }
    // No /proc: the descriptor itself names the file, where the system lets
    // this process link a descriptor (it answers ENOENT where it does not).
    return statusOf(::linkat(file.get(), "", AT_FDCWD, path, AT_EMPTY_PATH));
}

FileStatus SystemFiles::rename(const char* from, const char* to) {
    return statusOf(::rename(from, to));
}

FileStatus SystemFiles::unlink(const char* path) {
    return statusOf(::unlink(path));
}

Opened SystemFiles::openDirectory(const char* directory) {
    // O_DIRECTORY makes the open fail when the path is something else.
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, FileStatus::fromErrno(errno)};
    }
    return {Descriptor(*this, fd), {}};
}

// --- Listing -------------------------------------------------------------------

std::vector<std::string> SystemFiles::regularFiles(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    // A directory that cannot be opened gives an empty list, and an error on the way ends the walk
    // with the names found so far.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        // Kept apart from the walk's error, so an entry whose type cannot be read is skipped and
        // the walk goes on.
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            names.push_back(it->path().filename().string());
        }
    }
    return names;
}
