#include "io/SaveFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Writes all of `data`, resuming after partial writes and interruptions;
// gives the errno of a failed write, 0 once all is written.
int writeAll(FileSystem& files, const Descriptor& file, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        const Transfer written = files.write(file, data.data() + done, data.size() - done);
        if (written.error == EINTR) {
            continue;
        }
        if (written.error != 0) {
            return written.error;
        }
        done += written.bytes;
    }
    return 0;
}

// The directory part of `path`, with its trailing slash; empty for a bare name.
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes each line and a line feed from the first line on, gathered into
// chunks of 256 KiB: a line that does not fit in what is left of a chunk
// fills it and goes on in the next, so the chunk never grows. Gives the
// errno of a failed write, 0 once every line is written.
int writeLines(FileSystem& files, const Descriptor& file, const SaveLines& lines) {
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
            if (const int error = writeAll(files, file, chunk)) {
                return error;
            }
            chunk.clear();
        }
    }
    return writeAll(files, file, chunk);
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
        if (files.readLink(current, target) != 0) {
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
// otherwise, as for a user not mapped in a namespace, EINVAL). Gives the
// errno only of another failure, else 0.
int keepOwner(FileSystem& files, const Descriptor& file, const struct stat& replaced) {
    if (replaced.st_uid == ::geteuid() && replaced.st_gid == ::getegid()) {
        return 0;  // the new file has them already
    }
    int error = files.changeOwner(file, replaced.st_uid, replaced.st_gid);
    if (error == EPERM && replaced.st_gid != ::getegid()) {
        error = files.changeOwner(file, static_cast<uid_t>(-1), replaced.st_gid);
    }
    return error == EPERM || error == EINVAL ? 0 : error;
}

// Gives the open content file its owner and mode and fills it with the lines,
// synced; gives the errno of the step that failed, else 0. The owner comes
// first, since changing it clears the set-user-ID and set-group-ID bits that
// the mode may hold.
int fillContent(FileSystem& files, const Descriptor& file, mode_t mode, const struct stat* replaced,
                const SaveLines& lines) {
    if (replaced != nullptr) {
        if (const int error = keepOwner(files, file, *replaced)) {
            return error;
        }
    }
    if (const int error = files.changeMode(file, mode)) {
        return error;
    }
    if (const int error = writeLines(files, file, lines)) {
        return error;
    }
    return files.sync(file);
}

// The mode the saved file gets: that of the file it replaces, or the one any
// new file would get.
mode_t modeFor(bool replacing, const struct stat& existing) {
    if (replacing) {
        return existing.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The content's temporary name beside the replaced file, once it has one:
// removed when the save ends before the rename has put it over the file,
// however it ends.
class TemporaryName {
  public:
    explicit TemporaryName(FileSystem& fileSystem) : files(fileSystem) {}
    ~TemporaryName() { remove(); }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    //! The name, empty while the content has none.
    std::string& path() { return name; }
    //! Removes the file of that name, if any; the content has none afterwards.
    void remove() {
        if (!name.empty()) {
            files.unlink(name);
            name.clear();
        }
    }
    //! The rename has moved the name over the file: nothing is left to remove.
    void renamed() { name.clear(); }

  private:
    FileSystem& files;
    std::string name;
};

// Gives the unnamed file `file` a temporary name in `directory`, short and
// fixed in length, into `temporary`; left empty, with the last link's errno
// given, when it cannot be linked.
int linkUnderTemporaryName(FileSystem& files, const Descriptor& file, const std::string& directory,
                           TemporaryName& temporary) {
    std::mt19937_64 random{std::random_device{}()};
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = directory + ".dbsave-";
        for (int i = 0; i < 6; ++i) {
            name += letters[random() % letters.size()];
        }
        error = files.link(file, name);
        if (error == 0) {
            temporary.path() = std::move(name);
            return 0;
        }
        if (error != EEXIST) {
            break;
        }
    }
    return error;
}

// Opens a new file under a temporary name beside the replaced file, written
// into `temporary` (left empty when none can be made).
Opened openNamedFile(FileSystem& files, const std::string& directory, TemporaryName& temporary) {
    std::string name = directory + ".dbsave-XXXXXX";
    Opened named = files.createNamed(name);
    if (named.file) {
        temporary.path() = std::move(name);
    }
    return named;
}

// Opens the file the content is written into: an unnamed one, or, where the
// file system has none, one named `temporary` (which is then filled in).
Opened openContentFile(FileSystem& files, const std::string& directory, mode_t mode,
                       TemporaryName& temporary) {
    Opened unnamed = files.openUnnamed(directory.empty() ? "." : directory, mode);
    // Without O_TMPFILE in the kernel the flags ask to write a directory.
    if (unnamed.file ||
        (unnamed.error != EOPNOTSUPP && unnamed.error != EISDIR && unnamed.error != EINVAL)) {
        return unnamed;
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

int writeFileAtomically(const std::string& path, const SaveLines& lines, FileSystem& files) {
    // The system calls below end a path at its first NUL byte, so a name
    // holding one would replace another file than the one asked for.
    if (path.find('\0') != std::string::npos) {
        return EINVAL;
    }
    const std::string target = fileBehindLinks(files, path);
    if (target.empty()) {
        return ELOOP;
    }
    // The content is written beside the file it replaces so that rename()
    // cannot cross file systems.
    const std::string directory = directoryOf(target);
    struct stat existing {};
    const bool replacing = files.pathStatus(target, existing) == 0;
    if (replacing) {
        // Only a regular file is replaced: a FIFO, a device, a socket or a
        // directory stays as it is, and nothing is written.
        if (!S_ISREG(existing.st_mode)) {
            return S_ISDIR(existing.st_mode) ? EISDIR : notRegularFile;
        }
        // A file that could not be opened for writing in place is not
        // replaced either: a save file made read-only stays as it is.
        if (const int error = files.access(target, W_OK)) {
            return error;
        }
    }
    const mode_t mode = modeFor(replacing, existing);
    const struct stat* const replaced = replacing ? &existing : nullptr;
    TemporaryName temporary(files);  // declared first, so that it goes after the descriptor
    Opened content = openContentFile(files, directory, mode, temporary);
    if (!content.file) {
        return content.error;
    }
    // The creation mode is masked by the umask (or private, for mkstemp).
    int error = fillContent(files, content.file, mode, replaced, lines);
    if (error == 0 && temporary.path().empty()) {
        error = linkUnderTemporaryName(files, content.file, directory, temporary);
        if (cannotLinkUnnamed(error)) {
            // The unnamed file goes; the content is written again under a name.
            content.file.close();
            content = openNamedFile(files, directory, temporary);
            if (!content.file) {
                return content.error;
            }
            error = fillContent(files, content.file, mode, replaced, lines);
        }
    }
    // A failed close may mean the content never reached the disk.
    const int closeError = content.file.close();
    if (error == 0) {
        error = closeError;
    }
    if (error == 0) {
        error = files.rename(temporary.path(), target);
    }
    if (error != 0) {
        temporary.remove();
        return error;
    }
    temporary.renamed();
    // Make the rename itself durable; a failure here loses nothing already written.
    const Opened directoryFile = files.openDirectory(directory.empty() ? "." : directory);
    if (directoryFile.file) {
        files.sync(directoryFile.file);
    }
    return 0;
}
