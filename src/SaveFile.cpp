#include "SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Writes all of `data`, resuming after partial writes and interruptions.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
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

// Writes each line and a line feed, gathered into chunks of up to 1 MiB.
bool writeLines(int fd, const std::vector<std::string_view>& lines) {
    constexpr size_t chunkSize = 1 << 20;
    // Room for the whole file when it is small, for one chunk when it is not.
    size_t total = 0;
    for (std::string_view line : lines) {
        total += line.size() + 1;
    }
    std::string chunk;
    chunk.reserve(std::min(total, chunkSize) + 1);
    for (std::string_view line : lines) {
        chunk += line;
        chunk += '\n';
        if (chunk.size() >= chunkSize) {
            if (!writeAll(fd, chunk)) {
                return false;
            }
            chunk.clear();
        }
    }
    return writeAll(fd, chunk);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::vector<std::string_view>& lines) {
    // The temporary file sits beside the target so that rename() cannot cross
    // file systems; its name is short and fixed in length.
    const std::string directory = directoryOf(path);
    // The system calls below end a path at its first NUL byte, so a name
    // holding one would replace another file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    // A file that could not be opened for writing in place is not replaced
    // either: a save file made read-only stays as it is.
    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing && ::access(path.c_str(), W_OK) != 0) {
        return false;
    }
    std::string temporary = directory + ".dbsave-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file private; give it the mode of the file it
    // replaces, or the mode a new file would get.
    mode_t mode = existing.st_mode & 07777;
    if (!replacing || !S_ISREG(existing.st_mode)) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;

    ok = ok && writeLines(fd, lines) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
