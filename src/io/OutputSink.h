// OutputSink: a stream buffer that the statement path writes into directly.
//
// A line's output is many short pieces (the echo's tokens, the announcement,
// the returned list). A sink takes each piece as a copy into its own free
// space, and hands its buffer on, as any stream buffer does, when the space
// runs out or it is synced; a std::ostream over the same sink writes into the
// same buffer, so that pieces and stream output keep their order. The
// tokenizer also asks for space to write a whole echo in place.
//
//   - OutputChannel (OutputChannel.h) is standard output's sink;
//   - StringSink keeps everything written in a string, for tests;
//   - ForwardingSink holds no buffer and hands every piece at once to another
//     stream, so that a stream of any kind (a test's string stream) can stand
//     behind the statement path.
// A failed write is the sink's to remember (OutputChannel does); appending
// goes on. Not thread-safe.
#pragma once

#include <climits>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

class OutputSink : public std::streambuf {
  public:
    //! Appends `text`.
    void append(std::string_view text) {
        if (text.size() <= freeBytes()) {
            if (!text.empty()) {  // a sink without a buffer has no put area to copy to
                std::memcpy(pptr(), text.data(), text.size());
                advance(text.size());
            }
        } else {
            sputn(text.data(), static_cast<std::streamsize>(text.size()));
        }
    }
    void append(char c) { sputc(c); }

    //! Space for `size` bytes in the buffer, handing the buffer on first when
    //! needed, or nullptr when the buffer cannot offer that much. Whatever is
    //! written there counts once done(end of what was written) is called,
    //! before anything else is written to the sink.
    char* space(size_t size) {
        if (size > freeBytes()) {
            pubsync();
            if (size > freeBytes()) {
                return nullptr;
            }
        }
        return pptr();
    }
    void done(char* written) { advance(static_cast<size_t>(written - pptr())); }
    //! The end of the space space() last offered.
    char* spaceEnd() const { return epptr(); }

  private:
    size_t freeBytes() const { return static_cast<size_t>(epptr() - pptr()); }
    void advance(size_t n) {
        // pbump takes an int; a buffer's free space may be larger.
        for (; n > INT_MAX; n -= INT_MAX) {
            pbump(INT_MAX);
        }
        pbump(static_cast<int>(n));
    }
};

//! Keeps everything written, in order.
class StringSink : public OutputSink {
  public:
    //! A sink whose buffer holds `bufferSize` bytes before they join the text.
    explicit StringSink(size_t bufferSize = 4096);
    StringSink(const StringSink&) = delete;
    StringSink& operator=(const StringSink&) = delete;
    //! Everything written so far.
    std::string str();
    //! Forgets everything written so far.
    void clear();

  protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* piece, std::streamsize count) override;
    int sync() override;

  private:
    std::vector<char> buffer;
    std::string text;
};

//! Hands every piece at once to `target`'s stream buffer, which must outlive it.
class ForwardingSink : public OutputSink {
  public:
    explicit ForwardingSink(std::ostream& target) : out(target) {}

  protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* piece, std::streamsize count) override;
    int sync() override;

  private:
    std::ostream& out;
};
