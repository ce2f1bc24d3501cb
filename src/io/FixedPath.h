// FixedPath: a path held in room of its own, PATH_MAX bytes with the NUL
// byte that ends it, so that building and changing a path allocates nothing.
// A path that does not fit is refused with ENAMETOOLONG, as the kernel
// refuses one: PATH_MAX - 1 bytes is the longest. A plain value; not
// thread-safe.
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "io/FileStatus.h"

class FixedPath {
  public:
    //! The room, the NUL byte included.
    static constexpr size_t capacity = PATH_MAX;

    //! The empty path.
    FixedPath() { text[0] = '\0'; }

    //! Makes the path `first` followed by `second`, neither of which may lie
    //! in this path; gives done, or ENAMETOOLONG, leaving the path empty,
    //! when they do not fit.
    FileStatus assign(std::string_view first, std::string_view second = {}) {
        clear();
        if (first.size() >= capacity || second.size() >= capacity - first.size()) {
            return FileStatus::fromErrno(ENAMETOOLONG);
        }
        append(first);
        append(second);
        return {};
    }
    //! Appends `more`; gives done, or ENAMETOOLONG, leaving the path as it
    //! was, when it does not fit.
    FileStatus append(std::string_view more) {
        if (more.size() >= capacity - length) {
            return FileStatus::fromErrno(ENAMETOOLONG);
        }
        if (more.empty()) {
            return {};  // an empty view may have no data to copy from
        }
        std::memcpy(text + length, more.data(), more.size());
        resize(length + more.size());
        return {};
    }
    //! Makes the path the first `n` bytes of the room, which a call has
    //! written there (readlink), or of the path itself. Requires n < capacity.
    void resize(size_t n) {
        length = n;
        text[n] = '\0';
    }
    void clear() { resize(0); }

    //! The path, ended by a NUL byte.
    const char* c_str() const { return text; }
    //! The room, for a call that writes a path into it; see resize().
    char* data() { return text; }
    std::string_view view() const { return {text, length}; }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }

  private:
    char text[capacity];
    size_t length = 0;
};
