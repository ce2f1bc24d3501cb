#include "io/SaveFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>

namespace {

// Writes all of `data`, resuming after partial writes and interruptions.
bool writeAll(FileSystem& files, int fd, const std::string& data) {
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

// Writes each line and a line feed, gathered into chunks of 256 KiB: a line
// that does not fit in what is left of a chunk fills it and goes on in the
// next, so the chunk never grows.
bool writeLines(FileSystem& files, int fd, const NextLine& nextLine) {
    constexpr size_t chunkSize = size_t{256} << 10;
    std::string chunk;
    chunk.reserve(chunkSize);
    std::string_view line;
    while (nextLine(line)) {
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
    temporary = directory + ".dbsave-XXXXXX";
    const int named = files.createNamed(temporary);
    if (named < 0) {
        temporary.clear();
    }
    return named;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const NextLine& nextLine, FileSystem& files) {
    // The content is written beside the target so that rename() cannot cross
    // file systems.
    const std::string directory = directoryOf(path);
    // The system calls below end a path at its first NUL byte, so a name
    // holding one would replace another file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        return false;
    }
    // A file that could not be opened for writing in place is not replaced
    // either: a save file made read-only stays as it is.
    struct stat existing {};
    const bool replacing = files.pathStatus(path, existing) == 0;
    if (replacing && files.access(path, W_OK) != 0) {
        return false;
    }
    const mode_t mode = modeFor(replacing, existing);
    std::string temporary;  // the content's name, once it has one
    const int fd = openContentFile(files, directory, mode, temporary);
    if (fd < 0) {
        return false;
    }
    // The creation mode is masked by the umask (or private, for mkstemp).
    bool ok = files.changeMode(fd, mode) == 0;
    ok = ok && writeLines(files, fd, nextLine) && files.sync(fd) == 0;
    if (ok && temporary.empty()) {
        temporary = linkUnderTemporaryName(files, fd, directory);
        ok = !temporary.empty();
    }
    ok = (files.close(fd) == 0) && ok;
    ok = ok && files.rename(temporary, path) == 0;
    if (!ok) {
        if (!temporary.empty()) {
            files.unlink(temporary);
        }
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
