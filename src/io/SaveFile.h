// The save-file writer: replaces a file's content as one step, so that a
// failed or interrupted save leaves the earlier file whole and nothing else.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "io/FileSystem.h"

//! The lines of a file, pulled one at a time.
struct SaveLines {
    //! Goes back to before the first line.
    std::function<void()> rewind;
    //! Gives the next line, without its line feed, in `line` and true, or
    //! false once every line has been given. The view must stay valid until
    //! the next call.
    std::function<bool(std::string_view& line)> next;
};

//! What writeFileAtomically gives for a FIFO, a device or a socket, which no
//! errno names; never an errno, and never 0.
inline constexpr int notRegularFile = -1;

//! Writes each line `lines` gives, followed by a line feed, to `path`,
//! pulling them as it writes: it holds at most 256 KiB of the content at
//! once, and goes through the lines a second time when it must write the
//! content again under a name (see below). When `path` is
//! a symbolic link, the file it leads to (through every link, followed
//! once, before anything is written) is replaced instead, and the link stays
//! as it is; a link to nothing gives a new file where it points, when that
//! directory exists. The content goes into a file without a name in the
//! replaced file's directory (O_TMPFILE), which is synced, linked under a
//! temporary name beside it and renamed over it, and then the directory is
//! synced; a process killed while writing thus leaves nothing behind. Where
//! the file system has no unnamed files, or one cannot be linked (no /proc,
//! and no right to link a descriptor), a temporary file under a name of its
//! own (".dbsave-" and six characters) takes their place, written, synced
//! and renamed in the same order. The file keeps the permission bits of the
//! file it replaces (or gets those a new file would get), and its owner and
//! group where the process may give them (root, or a group of the user's
//! own). Refuses a path holding a NUL byte, links that go round or on for
//! more than 40 steps, an existing file that is not writable, and anything
//! but a regular file where the file would be (a FIFO, a device, a socket, a
//! directory), before writing anything. Gives 0 once the file is replaced,
//! or, having removed any temporary file and left the file as it was, the
//! errno of the step that failed when any step up to the rename fails
//! (EINVAL for a NUL byte, ELOOP for links that go round, EISDIR for a
//! directory), or notRegularFile for a FIFO, a device or a socket.
//! A failure after the rename (syncing the directory) loses nothing and gives
//! 0. When `lines` or an allocation throws, the exception goes on to the
//! caller with the file likewise left as it was, the temporary file removed
//! and every descriptor closed. Prints nothing and owns nothing. Every file
//! call, the look at the file being replaced included, goes through `files`;
//! the six characters of a temporary name come from a random engine seeded
//! anew for each call.
int writeFileAtomically(const std::string& path, const SaveLines& lines, FileSystem& files);
