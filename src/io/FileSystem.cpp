#include "io/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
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

int SystemFiles::pathStatus(const std::string& path, struct stat& result) {
    return errorOf(::stat(path.c_str(), &result));
}

int SystemFiles::access(const std::string& path, int mode) {
    return errorOf(::access(path.c_str(), mode));
}

Opened SystemFiles::openUnnamed(const std::string& directory, mode_t mode) {
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) {
        return {{}, errno};
    }
    return {Descriptor(*this, fd), 0};
}

Opened SystemFiles::createNamed(std::string& pathTemplate) {
    const int fd = ::mkstemp(pathTemplate.data());
    if (fd < 0) {
        return {{}, errno};
    }
    return {Descriptor(*this, fd), 0};
}

int SystemFiles::changeOwner(const Descriptor& file, uid_t owner, gid_t group) {
    return errorOf(::fchown(file.get(), owner, group));
}

int SystemFiles::readLink(const std::string& path, std::string& target) {
    // A link's text is at most PATH_MAX bytes on Linux; a longer one is cut
    // off and then names nothing that exists.
    target.resize(4096);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    const int error = length < 0 ? errno : 0;
    target.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return error;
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

int SystemFiles::link(const Descriptor& file, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT) {
        return errno;
    }
    // No /proc: the descriptor itself names the file, where the system lets
    // this process link a descriptor (it answers ENOENT where it does not).
    return errorOf(::linkat(file.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH));
}

int SystemFiles::rename(const std::string& from, const std::string& to) {
    return errorOf(::rename(from.c_str(), to.c_str()));
}

int SystemFiles::unlink(const std::string& path) {
    return errorOf(::unlink(path.c_str()));
}

Opened SystemFiles::openDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
