// The save-file writer: replaces a file's content as one step, so that a
// failed or interrupted save leaves the earlier file whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

//! Writes each of `lines` followed by a line feed to `path`: into a temporary
//! file beside it, synced, then renamed over it, and the directory synced.
//! The file keeps the permission bits of the file it replaces (or gets those a
//! new file would get). Refuses a path holding a NUL byte and an existing file
//! that is not writable. Gives false, having removed the temporary file and
//! left `path` as it was, when any step fails. Prints nothing.
bool writeFileAtomically(const std::string& path, const std::vector<std::string_view>& lines);
