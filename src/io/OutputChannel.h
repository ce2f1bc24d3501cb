// OutputChannel: the sink behind the shell's standard output (see
// OutputSink). Every message the shell prints reaches standard output's
// descriptor through the one OutputChannel that main installs, as the buffer
// of std::cout and as the session's sink.
//
// A descriptor that does not block (O_NONBLOCK, set by whoever made it)
// and is full is waited for, so nothing is lost to a slow reader.
//
// OutputChannel remembers why writing failed. A write that fails (a full
// disk, a pipe whose reader has gone while SIGPIPE is ignored) does not stop
// the shell: its statements still run, and what they print is dropped from
// then on. The shell asks at the end whether everything reached the
// descriptor.
//
// For a person at a terminal, the channel can write control bytes visibly,
// so that the text of a table or a typed line cannot move the cursor,
// retitle the window or change the colours. Not thread-safe.
#pragma once

#include <cstddef>
#include <vector>

#include "io/OutputSink.h"

class OutputChannel : public OutputSink {
  public:
    //! Writes to `fd`, which must stay open while this buffer is used, in
    //! blocks of up to 64 KiB; to a pipe, in blocks of the pipe's size, after
    //! asking the pipe to hold 1 MiB (see OutputChannel.cpp). Owns nothing
    //! but its buffer; does not flush on destruction.
    explicit OutputChannel(int fd);
    OutputChannel(const OutputChannel&) = delete;
    OutputChannel& operator=(const OutputChannel&) = delete;

    //! The errno of the first write that failed, 0 while none has.
    int error() const { return firstError; }

    //! True when what was written so far, buffered or not, ends with a line
    //! feed, or nothing was written: the next text starts a line of its own.
    bool atLineStart() const { return (pptr() > pbase() ? pptr()[-1] : lastWritten) == '\n'; }

    //! From now on, every control byte but tab and line feed (the bytes below
    //! 0x20, and DEL) reaches the descriptor in caret notation, as two
    //! printable bytes: ESC as "^[", BEL as "^G", a carriage return as "^M",
    //! NUL as "^@", DEL as "^?". Every other byte goes out as it is.
    void showControlBytes();

  protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

  private:
    // Writes `size` bytes, or what they are shown as; see writeAll.
    void writeOut(const char* data, size_t size);
    // Writes `size` bytes, resuming after partial writes and interruptions,
    // and waiting, when the descriptor does not block and is full, until it
    // takes more; drops them once a write has failed.
    void writeAll(const char* data, size_t size);
    // Waits (poll) until the descriptor can be written again.
    void waitUntilWritable();
    void flushBuffer();

    int descriptor;
    std::vector<char> buffer;
    int firstError = 0;
    char lastWritten = '\n';  //!< the last byte handed to writeOut
    // Room for the caret notation of a buffer's worth of bytes, which is
    // never more than twice as long; empty while control bytes go out as
    // they are.
    std::vector<char> shown;
};
