#include "io/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

// --- Reading -------------------------------------------------------------------

int SystemFiles::openForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int SystemFiles::status(int fd, struct stat& result) {
    return ::fstat(fd, &result);
}

ssize_t SystemFiles::read(int fd, char* into, size_t size) {
    return ::read(fd, into, size);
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

int SystemFiles::pathStatus(const std::string& path, struct stat& result) {
    return ::stat(path.c_str(), &result);
}

int SystemFiles::access(const std::string& path, int mode) {
    return ::access(path.c_str(), mode);
}

int SystemFiles::openUnnamed(const std::string& directory, mode_t mode) {
    return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int SystemFiles::createNamed(std::string& pathTemplate) {
    return ::mkstemp(pathTemplate.data());
}

int SystemFiles::changeOwner(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

ssize_t SystemFiles::readLink(const std::string& path, std::string& target) {
    // A link's text is at most PATH_MAX bytes on Linux; a longer one is cut
    // off and then names nothing that exists.
    target.resize(4096);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return length;
}

int SystemFiles::changeMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

ssize_t SystemFiles::write(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}

int SystemFiles::sync(int fd) {
    return ::fsync(fd);
}

int SystemFiles::close(int fd) {
    return ::close(fd);
}

int SystemFiles::link(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return -1;
    }
    // No /proc: the descriptor itself names the file, where the system lets
    // this process link a descriptor (it answers ENOENT where it does not).
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

int SystemFiles::rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str());
}

int SystemFiles::unlink(const std::string& path) {
    return ::unlink(path.c_str());
}

int SystemFiles::openDirectory(const std::string& directory) {
    return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
