// The save-file writer: replaces a file's content as one step, so that a
// failed or interrupted save leaves the earlier file whole and nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/FileSystem.h"

//! Writes each of `lines` followed by a line feed to `path`. The content goes
//! into a file without a name in the target's directory (O_TMPFILE), which is
//! synced, linked under a temporary name beside the target and renamed over
//! it, and then the directory is synced; a process killed while writing thus
//! leaves nothing behind. Where the file system has no unnamed files, a
//! temporary file under a name of its own (".dbsave-" and six characters)
//! takes their place. The file keeps the permission bits of the file it
//! replaces (or gets those a new file would get). Refuses a path holding a
//! NUL byte and an existing file that is not writable. Gives false, having
//! removed any temporary file and left `path` as it was, when any step up to
//! the rename fails, errno then telling why (EINVAL for a NUL byte). Prints
//! nothing and owns nothing. Every file call, the
//! look at the file being replaced included, goes through `files`; the six
//! characters of a temporary name come from a random engine seeded anew for
//! each call.
bool writeFileAtomically(const std::string& path, const std::vector<std::string_view>& lines,
                         FileSystem& files);
