// The save-file writer: replaces a file's content as one step, so that a
// failed or interrupted save leaves the earlier file whole and nothing else.
// It writes through room it takes once, when it is made (a buffer the content
// is gathered in, and the paths it works with), so that a save itself
// allocates nothing and succeeds when memory has run out.
//
// How a save replaces the file:
//   - The file replaced is the one the path leads to: a symbolic link is
//     followed, through every link, once, before anything is written, and
//     stays as it is; a link to nothing gives a new file where it points,
//     when that directory exists.
//   - The content goes into a file without a name in the replaced file's
//     directory (O_TMPFILE), which is synced, linked under a temporary name
//     beside it and renamed over it; then the directory is synced. A process
//     killed while writing leaves nothing behind. Where the file system has
//     no unnamed files, or one cannot be linked (no /proc, and no right to
//     link a descriptor), a file under a temporary name of its own
//     (".dbsave-" and six characters from a generator seeded anew for each
//     save, by getrandom or the clock) takes its place, in the same order.
//   - The file keeps the permission bits of the file it replaces (or gets
//     those a new file would get), and its owner and group where the process
//     may give them (root, or a group of the user's own).
//   - Refused before anything is written: a path holding a NUL byte; a path,
//     a link's text, a path a link leads to or a temporary name of PATH_MAX
//     bytes or more; links that go round or on for more than 40 steps; an
//     existing file that is not writable; anything but a regular file where
//     the file would be (a FIFO, a device, a socket, a directory).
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
    //! by `suffix`, replacing it as the header says, through the buffer: it
    //! holds at most bufferSize bytes of the content at once, and asks for
    //! the content a second time when it must write it under a name. Gives
    //! done once the file is replaced. When a step up to the rename fails it
    //! removes any temporary file, leaves the file as it was, and gives that
    //! step's status: EINVAL for a NUL byte, ENAMETOOLONG for a path too
    //! long, ELOOP for links that go round, EISDIR for a directory,
    //! notRegularFile for a FIFO, a device or a socket, else the failed
    //! call's errno. A failure after the rename (syncing the directory) loses
    //! nothing and gives done. When `content` throws, the exception goes on
    //! with the file likewise left as it was, the temporary file removed and
    //! every descriptor closed. Allocates nothing and prints nothing; every
    //! file call goes through `files`.
    FileStatus write(std::string_view name, std::string_view suffix, SaveContent& content,
                     FileSystem& files);

  private:
    struct Room;
    std::unique_ptr<Room> room;
};
