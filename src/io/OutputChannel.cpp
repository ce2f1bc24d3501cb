#include "io/OutputChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t smallestBuffer = size_t{64} << 10;
constexpr size_t largestPipe = size_t{1} << 20;

// The buffer for `fd`: for a pipe, as large as the pipe, which is first
// asked to hold up to 1 MiB (the system may refuse, past
// /proc/sys/fs/pipe-max-size or a user's share of pipe memory: then a half
// is asked, down to the 64 KiB a pipe has anyway). A pipe read as fast as it
// is written then takes a write a wake-up of its reader, and the pipe a
// buffer's worth at a time. Anything else: 64 KiB.
size_t bufferSizeFor(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return smallestBuffer;
    }
    for (size_t asked = largestPipe; asked > smallestBuffer; asked /= 2) {
        if (::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(asked)) >= 0) {
            break;
        }
    }
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    return size < 0 ? smallestBuffer
                    : std::clamp(static_cast<size_t>(size), smallestBuffer, largestPipe);
}

}  // namespace

OutputChannel::OutputChannel(int fd) : descriptor(fd), buffer(bufferSizeFor(fd)) {
    setp(buffer.data(), buffer.data() + buffer.size());
}

void OutputChannel::showControlBytes() {
    shown.resize(2 * buffer.size());
}

void OutputChannel::writeOut(const char* data, size_t size) {
    if (size > 0) {
        lastWritten = data[size - 1];
    }
    if (shown.empty()) {
        writeAll(data, size);
        return;
    }
    while (size > 0 && firstError == 0) {
        const size_t piece = std::min(size, buffer.size());
        char* to = shown.data();
        for (size_t i = 0; i < piece; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
                *to++ = '^';
                *to++ = static_cast<char>(byte ^ 0x40);  // 0x1b gives '[', 0x7f gives '?'
            } else {
                *to++ = data[i];
            }
        }
        writeAll(shown.data(), static_cast<size_t>(to - shown.data()));
        data += piece;
        size -= piece;
    }
}

void OutputChannel::writeAll(const char* data, size_t size) {
    while (size > 0 && firstError == 0) {
        const ssize_t n = ::write(descriptor, data, size);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitUntilWritable();
            } else if (errno != EINTR) {
                firstError = errno;
            }
            continue;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void OutputChannel::waitUntilWritable() {
    pollfd writable{descriptor, POLLOUT, 0};
    // A signal ends the wait early, and the write that follows tells whether
    // there is room; a reader that has gone shows in the write as well.
    if (::poll(&writable, 1, -1) < 0 && errno != EINTR) {
        firstError = errno;
    }
}

void OutputChannel::flushBuffer() {
    writeOut(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer.data(), buffer.data() + buffer.size());
}

int OutputChannel::overflow(int c) {
    flushBuffer();
    if (c != traits_type::eof()) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputChannel::xsputn(const char* text, std::streamsize count) {
    const size_t size = static_cast<size_t>(count);
    if (size <= static_cast<size_t>(epptr() - pptr())) {
        std::copy(text, text + size, pptr());
        pbump(static_cast<int>(size));
        return count;
    }
    // Longer than the room left: what is buffered goes first, then this.
    flushBuffer();
    if (size < buffer.size()) {
        std::copy(text, text + size, pptr());
        pbump(static_cast<int>(size));
    } else {
        writeOut(text, size);
    }
    return count;
}

int OutputChannel::sync() {
    flushBuffer();
    return 0;
}
