// The save-file writer: replaces a file's content as one step, so that a
// failed or interrupted save leaves the earlier file whole and nothing else.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "io/FileSystem.h"

//! The lines of a file, pulled one at a time: each call gives the next line,
//! without its line feed, in `line` and true, or false once every line has
//! been given. The view must stay valid until the next call.
using NextLine = std::function<bool(std::string_view& line)>;

//! Writes each line `nextLine` gives, followed by a line feed, to `path`,
//! pulling them as it writes: it holds at most 256 KiB of the content at once. The content goes
//! into a file without a name in the target's directory (O_TMPFILE), which is
//! synced, linked under a temporary name beside the target and renamed over
//! it, and then the directory is synced; a process killed while writing thus
//! leaves nothing behind. Where the file system has no unnamed files, a
//! temporary file under a name of its own (".dbsave-" and six characters)
//! takes their place. The file keeps the permission bits of the file it
//! replaces (or gets those a new file would get). Refuses a path holding a
//! NUL byte and an existing file that is not writable. Gives false, having
//! removed any temporary file and left `path` as it was, when any step up to
//! the rename fails. Prints nothing and owns nothing. Every file call, the
//! look at the file being replaced included, goes through `files`; the six
//! characters of a temporary name come from a random engine seeded anew for
//! each call.
bool writeFileAtomically(const std::string& path, const NextLine& nextLine, FileSystem& files);
