// The output path: OutputChannel, the buffer behind the shell's standard
// output, and StreamWriter, which appends text straight into any output
// stream's buffer. Every message the shell prints reaches standard output's
// descriptor through the one OutputChannel that main installs.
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
//
// StreamWriter: the statement path writes many short pieces per line (the
// echo's tokens, the announcement, the returned list). ostream::write costs
// a sentry and a virtual call for each; the writer instead copies a piece
// straight into the stream buffer's free space and advances it, as the
// buffer's own inline sputc does, so a piece costs a copy. A piece that does
// not fit goes through sputn, which empties the buffer and writes it. The
// bytes, and their order among everything else written to the stream, are
// the same as with ostream::write, and a failed sputn sets badbit on the
// stream as write would. Declared where it is used, and not kept across
// other writes to the same stream: its view of the free space is its own
// until it is destroyed or flushed.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

class OutputChannel : public std::streambuf {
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
    // Writes `size` bytes, resuming after partial writes and interruptions;
    // drops them once a write has failed.
    void writeAll(const char* data, size_t size);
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

class StreamWriter {
  public:
    //! A writer into `out`'s buffer; `out` must outlive it.
    explicit StreamWriter(std::ostream& out) : stream(out), buffer(out.rdbuf()) { claim(); }
    ~StreamWriter() { release(); }
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    //! Appends `text`.
    void append(std::string_view text) {
        if (text.empty()) {
            return;  // a buffer-less stream has no put area: memcpy must not see its null
        }
        if (text.size() <= static_cast<size_t>(end - next)) {
            std::memcpy(next, text.data(), text.size());
            next += text.size();
        } else {
            overflow(text);
        }
    }
    void append(char c) {
        if (next != end) {
            *next++ = c;
        } else {
            overflow(std::string_view(&c, 1));
        }
    }

    //! Room for `size` bytes in the buffer, emptying it first when needed, or
    //! nullptr when the buffer cannot offer that much. Whatever is written
    //! there counts once done(end of what was written) is called.
    char* room(size_t size) {
        if (size > static_cast<size_t>(end - next)) {
            release();
            if (buffer != nullptr && buffer->pubsync() != 0) {
                stream.setstate(std::ios::badbit);
            }
            claim();
            if (size > static_cast<size_t>(end - next)) {
                return nullptr;
            }
        }
        return next;
    }
    void done(char* written) { next = written; }
    //! The end of the room room() last offered.
    char* roomEnd() const { return end; }

    //! Hands what was appended to the stream buffer, so that others may write
    //! to the stream; appending may go on afterwards.
    void flush() {
        release();
        claim();
    }

  private:
    // The free space of a buffer's put area. The pointers are protected
    // members of std::streambuf; a pointer to member formed through a derived
    // class reaches them on any stream buffer.
    struct PutArea : std::streambuf {
        static char* next(std::streambuf& b) { return (b.*&PutArea::pptr)(); }
        static char* end(std::streambuf& b) { return (b.*&PutArea::epptr)(); }
        static void advance(std::streambuf& b, int n) { (b.*&PutArea::pbump)(n); }
    };

    void claim() {
        start = next = end = nullptr;
        if (buffer != nullptr) {
            start = next = PutArea::next(*buffer);
            end = PutArea::end(*buffer);
        }
    }
    void release() {
        // pbump takes an int; a string buffer's free space may be larger.
        for (ptrdiff_t left = next - start; left > 0; left -= INT_MAX) {
            PutArea::advance(*buffer, static_cast<int>(std::min<ptrdiff_t>(left, INT_MAX)));
        }
        start = next;
    }
    void overflow(std::string_view text);

    std::ostream& stream;
    std::streambuf* buffer;
    char* start = nullptr;  //!< the buffer's next free byte when claimed
    char* next = nullptr;   //!< where the next piece goes
    char* end = nullptr;    //!< the end of the free space
};
