#include "io/SaveFile.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string_view>

struct SaveFileWriter::Room {
    FixedPath target;     //!< the file replaced: the path asked for, then behind its links
    FixedPath linkText;   //!< a link's text, as it is read
    FixedPath directory;  //!< the replaced file's directory, "." for a bare name
    FixedPath temporary;  //!< the content's temporary name, empty while it has none
    char buffer[bufferSize];
};

// Only the paths' lengths are set: the rest stays untouched until a save
// writes it.
SaveFileWriter::SaveFileWriter() : room(std::make_unique_for_overwrite<Room>()) {}

SaveFileWriter::~SaveFileWriter() = default;

namespace {

// The length of the directory part of `path`, with its trailing slash; 0
// for a bare name.
size_t directoryLength(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Makes `path` the file a save to it replaces: itself, or, when it is a
// symbolic link, the file at the end of its links, each relative one read
// from the directory of the link that holds it (`text` holds each link's
// text in turn). Found once, so that the content is written beside that
// file and renamed over it, and the links stay as they are. Gives ELOOP when
// the links go round or on for longer than the kernel itself follows (40),
// ENAMETOOLONG when a link's text or the path it gives does not fit.
FileStatus followLinks(FileSystem& files, FixedPath& path, FixedPath& text) {
    constexpr int mostLinks = 40;
    for (int step = 0; step <= mostLinks; ++step) {
        const FileStatus read = files.readLink(path.c_str(), text);
        if (read.error() == ENAMETOOLONG) {
            return read;
        }
        // Not a link (EINVAL) or nothing there (ENOENT): this is the file. Any
        // other failure is met again, and reported, by the steps that follow.
        if (read.failed()) {
            return {};
        }
        if (text.view().starts_with('/')) {
            path.clear();
        } else {
            path.resize(directoryLength(path.view()));
        }
        if (const FileStatus appended = path.append(text.view()); appended.failed()) {
            return appended;
        }
    }
    return FileStatus::fromErrno(ELOOP);
}

// The replaced file's owner and group, given to the new one where this
// process may: root gives any, a user only a group of its own (EPERM
// otherwise, as for a user not mapped in a namespace, EINVAL). Gives the
// status only of another failure, else done.
FileStatus keepOwner(FileSystem& files, const Descriptor& file, const struct stat& replaced) {
    if (replaced.st_uid == ::geteuid() && replaced.st_gid == ::getegid()) {
        return {};  // the new file has them already
    }
    FileStatus changed = files.changeOwner(file, replaced.st_uid, replaced.st_gid);
    if (changed.error() == EPERM && replaced.st_gid != ::getegid()) {
        changed = files.changeOwner(file, static_cast<uid_t>(-1), replaced.st_gid);
    }
    return changed.error() == EPERM || changed.error() == EINVAL ? FileStatus() : changed;
}

// Gives the open content file its owner and mode and puts the content into
// it through `buffer`, synced; gives the status of the step that failed,
// else done. The owner comes first, since changing it clears the
// set-user-ID and set-group-ID bits that the mode may hold.
FileStatus fillContent(FileSystem& files, const Descriptor& file, mode_t mode,
                       const struct stat* replaced, SaveContent& content, char* buffer) {
    if (replaced != nullptr) {
        if (const FileStatus owned = keepOwner(files, file, *replaced); owned.failed()) {
            return owned;
        }
    }
    if (const FileStatus moded = files.changeMode(file, mode); moded.failed()) {
        return moded;
    }
    SaveSink sink(files, file, buffer, SaveFileWriter::bufferSize);
    content.putInto(sink);
    if (const FileStatus written = sink.finish(); written.failed()) {
        return written;
    }
    return files.sync(file);
}

// The mode the saved file gets: that of the file it replaces, or the one any
// new file would get.
mode_t modeFor(const struct stat* replaced) {
    if (replaced != nullptr) {
        return replaced->st_mode & 07777;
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
    TemporaryName(FileSystem& fileSystem, FixedPath& room) : files(fileSystem), name(room) {
        name.clear();
    }
    ~TemporaryName() { remove(); }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    //! The name, empty while the content has none.
    FixedPath& path() { return name; }
    //! Removes the file of that name, if any; the content has none afterwards.
    void remove() {
        if (!name.empty()) {
            files.unlink(name.c_str());
            name.clear();
        }
    }
    //! The rename has moved the name over the file: nothing is left to remove.
    void renamed() { name.clear(); }

  private:
    FileSystem& files;
    FixedPath& name;
};

// A seed for the temporary names' generator: from the system's random
// source, or, where it gives none, from the clock and the process.
uint64_t randomSeed() {
    uint64_t seed = 0;
    if (::getrandom(&seed, sizeof(seed), GRND_NONBLOCK) == static_cast<ssize_t>(sizeof(seed))) {
        return seed;
    }
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
           (static_cast<uint64_t>(::getpid()) << 40);
}

// The next number of a splitmix64 sequence: well spread, whatever the seed.
uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15U);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9U;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebU;
    return z ^ (z >> 31U);
}

// Gives the unnamed file `file` a temporary name beside the replaced file
// (whose directory part is `directory`), short and fixed in length, in
// `temporary`; left empty, with the last link's status given, when it
// cannot be linked.
FileStatus linkUnderTemporaryName(FileSystem& files, const Descriptor& file,
                                  std::string_view directory, TemporaryName& temporary) {
    constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr size_t randomLetters = 6;
    uint64_t state = randomSeed();
    FixedPath& name = temporary.path();
    FileStatus linked;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (const FileStatus named = name.assign(directory, ".dbsave-XXXXXX"); named.failed()) {
            return named;
        }
        char* const letter = name.data() + name.size() - randomLetters;
        for (size_t i = 0; i < randomLetters; ++i) {
            letter[i] = letters[nextRandom(state) % letters.size()];
        }
        linked = files.link(file, name.c_str());
        if (linked.ok()) {
            return linked;
        }
        name.clear();
        if (linked.error() != EEXIST) {
            break;
        }
    }
    return linked;
}

// Opens a new file under a temporary name beside the replaced file, written
// into `temporary` (left empty when none can be made).
Opened openNamedFile(FileSystem& files, std::string_view directory, TemporaryName& temporary) {
    FixedPath& name = temporary.path();
    if (const FileStatus named = name.assign(directory, ".dbsave-XXXXXX"); named.failed()) {
        return {{}, named};
    }
    Opened named = files.createNamed(name.data());
    if (!named.file) {
        name.clear();
    }
    return named;
}

// Opens the file the content is written into: an unnamed one in
// `openDirectory`, or, where the file system has none, one named `temporary`
// beside the replaced file (which is then filled in).
Opened openContentFile(FileSystem& files, const FixedPath& openDirectory,
                       std::string_view directory, mode_t mode, TemporaryName& temporary) {
    Opened unnamed = files.openUnnamed(openDirectory.c_str(), mode);
    // Without O_TMPFILE in the kernel the flags ask to write a directory.
    const int error = unnamed.status.error();
    if (unnamed.file || (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)) {
        return unnamed;
    }
    return openNamedFile(files, directory, temporary);
}

// True when a failed link says that an unnamed file cannot be linked here at
// all (no /proc, and no right to link a descriptor), rather than that this
// link failed.
bool cannotLinkUnnamed(FileStatus linked) {
    const int error = linked.error();
    return error == ENOENT || error == EPERM || error == EACCES;
}

}  // namespace

FileStatus SaveFileWriter::write(std::string_view name, std::string_view suffix,
                                 SaveContent& content, FileSystem& files) {
    // The system calls below end a path at its first NUL byte, so a name
    // holding one would replace another file than the one asked for.
    if (name.find('\0') != std::string_view::npos || suffix.find('\0') != std::string_view::npos) {
        return FileStatus::fromErrno(EINVAL);
    }
    FixedPath& target = room->target;
    if (const FileStatus named = target.assign(name, suffix); named.failed()) {
        return named;
    }
    if (const FileStatus followed = followLinks(files, target, room->linkText); followed.failed()) {
        return followed;
    }
    // The content is written beside the file it replaces so that rename()
    // cannot cross file systems.
    const std::string_view directory = target.view().substr(0, directoryLength(target.view()));
    FixedPath& openDirectory = room->directory;
    openDirectory.assign(directory.empty() ? std::string_view(".") : directory);
    struct stat existing {};
    const bool replacing = files.pathStatus(target.c_str(), existing).ok();
    if (replacing) {
        // Only a regular file is replaced: a FIFO, a device, a socket or a
        // directory stays as it is, and nothing is written.
        if (!S_ISREG(existing.st_mode)) {
            return S_ISDIR(existing.st_mode) ? FileStatus::fromErrno(EISDIR)
                                             : FileStatus::notRegular();
        }
        // A file that could not be opened for writing in place is not
        // replaced either: a save file made read-only stays as it is.
        if (const FileStatus writable = files.access(target.c_str(), W_OK); writable.failed()) {
            return writable;
        }
    }
    const struct stat* const replaced = replacing ? &existing : nullptr;
    const mode_t mode = modeFor(replaced);
    // Declared first, so that it goes after the descriptor.
    TemporaryName temporary(files, room->temporary);
    Opened opened = openContentFile(files, openDirectory, directory, mode, temporary);
    if (!opened.file) {
        return opened.status;
    }
    // The creation mode is masked by the umask (or private, for mkstemp).
    FileStatus status = fillContent(files, opened.file, mode, replaced, content, room->buffer);
    if (status.ok() && temporary.path().empty()) {
        status = linkUnderTemporaryName(files, opened.file, directory, temporary);
        if (cannotLinkUnnamed(status)) {
            // The unnamed file goes; the content is written again under a name.
            opened.file.close();
            opened = openNamedFile(files, directory, temporary);
            if (!opened.file) {
                return opened.status;
            }
            status = fillContent(files, opened.file, mode, replaced, content, room->buffer);
        }
    }
    // A failed close may mean the content never reached the disk.
    const FileStatus closed = opened.file.close();
    if (status.ok()) {
        status = closed;
    }
    if (status.ok()) {
        status = files.rename(temporary.path().c_str(), target.c_str());
    }
    if (status.failed()) {
        temporary.remove();
        return status;
    }
    temporary.renamed();
    // Make the rename itself durable; a failure here loses nothing already written.
    const Opened directoryFile = files.openDirectory(openDirectory.c_str());
    if (directoryFile.file) {
        files.sync(directoryFile.file);
    }
    return {};
}
