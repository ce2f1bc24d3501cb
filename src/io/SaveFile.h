// The save-file writer: replaces a file's content as one step, so that a
// failed or interrupted save leaves the earlier file whole and nothing else.
// It writes through room it takes once, when it is made (a buffer the content
// is gathered in, and the paths it works with), so that a save itself
// allocates nothing and succeeds when memory has run out.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "io/FileSystem.h"
#include "io/SaveSink.h"

class SaveFileWriter {
  public:
    //! The bytes of content gathered before each write to the file. 64 KiB
    //! writes the 1,000,000-row save file as fast as 256 KiB, and its SAVE
    //! after the replay adds no measurable peak memory where 256 KiB added
    //! 0.26 MiB (bench/run's SAVE figure 0.000-0.002 against 0.003-0.005).
    static constexpr size_t bufferSize = size_t{64} << 10;

    //! Takes the room every save writes through: the buffer and four paths
    //! of PATH_MAX bytes, left untouched until a save uses them. When memory
    //! runs out (std::bad_alloc, passed on), there is no writer.
    SaveFileWriter();
    ~SaveFileWriter();
    SaveFileWriter(const SaveFileWriter&) = delete;
    SaveFileWriter& operator=(const SaveFileWriter&) = delete;

    //! Puts `content` (see SaveContent) into the file named `name` followed
    //! by `suffix`, replacing it, through the buffer: it holds at most
    //! bufferSize bytes of the content at once, and asks for the content a
    //! second time when it must write it again under a name (see below).
    //! Allocates nothing. When the path is a symbolic link, the file it leads
    //! to (through every link, followed once, before anything is written) is
    //! replaced instead, and the link stays as it is; a link to nothing gives
    //! a new file where it points, when that directory exists. The content
    //! goes into a file without a name in the replaced file's directory
    //! (O_TMPFILE), which is synced, linked under a temporary name beside it
    //! and renamed over it, and then the directory is synced; a process
    //! killed while writing thus leaves nothing behind. Where the file system
    //! has no unnamed files, or one cannot be linked (no /proc, and no right
    //! to link a descriptor), a temporary file under a name of its own
    //! (".dbsave-" and six characters) takes their place, written, synced and
    //! renamed in the same order. The file keeps the permission bits of the
    //! file it replaces (or gets those a new file would get), and its owner
    //! and group where the process may give them (root, or a group of the
    //! user's own). Refuses a path holding a NUL byte, a path (or a link's
    //! text, or a path a link leads to, or a temporary name) of PATH_MAX bytes
    //! or more, links that go round or on for more than 40 steps, an existing
    //! file that is not writable, and anything but a regular file where the
    //! file would be (a FIFO, a device, a socket, a directory), before writing
    //! anything. Gives done once the file is replaced, or, having removed
    //! any temporary file and left the file as it was, the status of the step
    //! that failed when any step up to the rename fails (EINVAL for a NUL
    //! byte, ENAMETOOLONG for a path too long, ELOOP for links that go round,
    //! EISDIR for a directory, notRegularFile for a FIFO, a device or a
    //! socket). A failure after the rename (syncing the directory) loses
    //! nothing and gives done. When `content` throws, the exception goes on to the caller
    //! with the file likewise left as it was, the temporary file removed and
    //! every descriptor closed. Prints nothing. Every file call, the look at
    //! the file being replaced included, goes through `files`; the six
    //! characters of a temporary name come from a generator seeded anew for
    //! each call (getrandom, or the clock where it fails).
    FileStatus write(std::string_view name, std::string_view suffix, SaveContent& content,
                     FileSystem& files);

  private:
    struct Room;
    std::unique_ptr<Room> room;
};
