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
int errorOf(int result) {
    return result == 0 ? 0 : errno;
}

// What a read or write that gives a count or -1 and errno gives as a value.
Transfer transferOf(ssize_t count) {
    if (count < 0) {
        return {0, errno};
    }
    return {static_cast<size_t>(count), 0};
}

}  // namespace

// --- Reading -------------------------------------------------------------------

Opened SystemFiles::openForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, errno};
    }
    // Nothing here can throw before the descriptor is handed over.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return {{}, error};
    }
    return {Descriptor(*this, fd), 0};
}

int SystemFiles::status(const Descriptor& file, struct stat& result) {
    return errorOf(::fstat(file.get(), &result));
}

Transfer SystemFiles::read(const Descriptor& file, char* into, size_t size) {
    return transferOf(::read(file.get(), into, size));
}

std::string SystemFiles::canonicalPath(const std::string& path) {
    std::error_code error;
    std::string canonical = std::filesystem::weakly_canonical(path, error).string();
    if (error) {
        canonical = std::filesystem::absolute(path, error).lexically_normal().string();
    }
    return canonical;
}

// --- Writing -------------------------------------------------------------------

int SystemFiles::pathStatus(const char* path, struct stat& result) {
    return errorOf(::stat(path, &result));
}

int SystemFiles::access(const char* path, int mode) {
    return errorOf(::access(path, mode));
}

Opened SystemFiles::openUnnamed(const char* directory, mode_t mode) {
    const int fd = ::open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        return {{}, errno};
    }
    return {Descriptor(*this, fd), 0};
}

Opened SystemFiles::createNamed(char* pathTemplate) {
    const int fd = ::mkstemp(pathTemplate);
    if (fd < 0) {
        return {{}, errno};
    }
    return {Descriptor(*this, fd), 0};
}

int SystemFiles::changeOwner(const Descriptor& file, uid_t owner, gid_t group) {
    return errorOf(::fchown(file.get(), owner, group));
}

int SystemFiles::readLink(const char* path, FixedPath& target) {
    // readlink cuts a text that does not fit off at the room's end, without
    // a NUL byte: a text that fills the room may be cut.
    const ssize_t length = ::readlink(path, target.data(), FixedPath::capacity);
    if (length < 0 || static_cast<size_t>(length) >= FixedPath::capacity) {
        target.clear();
        return length < 0 ? errno : ENAMETOOLONG;
    }
    target.resize(static_cast<size_t>(length));
    return 0;
}

int SystemFiles::changeMode(const Descriptor& file, mode_t mode) {
    return errorOf(::fchmod(file.get(), mode));
}

Transfer SystemFiles::write(const Descriptor& file, const char* data, size_t size) {
    return transferOf(::write(file.get(), data, size));
}

int SystemFiles::sync(const Descriptor& file) {
    return errorOf(::fsync(file.get()));
}

int SystemFiles::close(int fd) {
    return errorOf(::close(fd));
}

int SystemFiles::link(const Descriptor& file, const char* path) {
    constexpr std::string_view procFd = "/proc/self/fd/";
    char self[procFd.size() + std::numeric_limits<int>::digits10 + 2] = {};
    procFd.copy(self, procFd.size());
    std::to_chars(self + procFd.size(), self + sizeof(self) - 1, file.get());
    if (::linkat(AT_FDCWD, self, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return errno;
    }
    // No /proc: the descriptor itself names the file, where the system lets
    // this process link a descriptor (it answers ENOENT where it does not).
    return errorOf(::linkat(file.get(), "", AT_FDCWD, path, AT_EMPTY_PATH));
}

int SystemFiles::rename(const char* from, const char* to) {
    return errorOf(::rename(from, to));
}

int SystemFiles::unlink(const char* path) {
    return errorOf(::unlink(path));
}

Opened SystemFiles::openDirectory(const char* directory) {
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {{}, errno};
    }
    return {Descriptor(*this, fd), 0};
}

// --- Listing -------------------------------------------------------------------

std::vector<std::string> SystemFiles::regularFiles(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) {
            names.push_back(it->path().filename().string());
        }
    }
    return names;
}
