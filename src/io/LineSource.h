// LineSource: the lines of a file or of standard input, read in large blocks
// through the read function it is given, each line bounded in length.
//
// Both the typed lines (standard input) and the lines of a replayed save file
// come from here. A line longer than the bound is never held whole: once it
// passes the bound, the rest of it is read and dropped block by block, and a
// stop request, when one is given, ends the source between two such blocks.
// A line being gathered grows by asking the memory ceiling first (see
// LargeMemory.h). Not thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "io/Descriptor.h"
#include "io/StopRequest.h"
#include "memory/LargeMemory.h"

//! The longest line that is kept and run, in bytes without its line feed.
inline constexpr size_t maxLineLength = size_t{64} << 20;

//! What the readers print for a line longer than maxLineLength, which is
//! neither logged nor run.
inline constexpr std::string_view lineTooLongMessage = "ERROR! line longer than 64 MiB, skipped\n";

class LineSource {
  public:
    //! Fills `into` with up to `size` bytes; gives the count, 0 at the end of
    //! input, or the status of a failed read (EINTR: the source reads again).
    using ReadBlock = std::function<Transfer(char* into, size_t size)>;

    enum class Result {
        line,         //!< `line` holds the next line
        tooLong,      //!< the next line is longer than the bound and is skipped
        outOfMemory,  //!< the next line could not be held and is skipped
        end,          //!< no more lines, or a stop was asked for while a line was skipped
        readError,    //!< a read failed; readStatus() tells why; no more lines
    };

    //! Lines read through `read` (see readDescriptor), which must go on
    //! giving its bytes while this source is used. When `stop` is given (it
    //! must outlive the source), a stop asked for while the rest of an
    //! over-long line is dropped ends the source.
    explicit LineSource(ReadBlock read, size_t maxLength = maxLineLength,
                        const StopRequest* stop = nullptr);

    //! Reads the next line into `line`, without its line feed, as getline would
    //! split the input: a last line without a line feed counts, and a line
    //! feed at the very end adds no empty line. A line longer than the bound,
    //! or one that cannot be allocated, is dropped up to its line feed and
    //! reported once; the next call goes on with the line after it. A read
    //! interrupted by a signal is retried. The lines before a failed read
    //! have all been given; the part of a line read before it is dropped.
    Result next(std::string& line);
    //! As next(std::string&), giving the line as a view, valid until the next
    //! call or the source's end: into the block read when the line lies whole
    //! in it, so that most lines are never copied.
    Result next(std::string_view& line);

    //! The status of the failed read, after Result::readError.
    FileStatus readStatus() const { return status; }
    //! True once a stop has ended the source.
    bool stopped() const { return stoppedBy; }

  private:
    // Reads the next block; false at the end of input or on an error.
    bool refill();
    // Finds the next line as both next() do; a line the block cuts off ends
    // up in `spanning`, with `line` viewing it.
    // The line is gathered in `gathering`, pending's or pendingText's.
    template <typename Buffer>
    Result nextLine(std::string_view& line, Buffer& spanning, Buffer& gathering);

    // Appends `piece` to `into`, growing it by at most two, as the ceiling
    // allows; throws std::bad_alloc when it cannot grow. A line given as a
    // view grows in large memory, its pages moved and not copied: a line of
    // a 50 MiB cell was copied again and again, half the time of its replay.
    // A line given as a string is gathered in one, which is handed over.
    static void gather(LargeVector<char>& into, const char* piece, size_t size);
    static void gather(std::string& into, const char* piece, size_t size);

    ReadBlock read;
    size_t limit;
    const StopRequest* stopRequest;
    std::unique_ptr<char[]> block;  //!< blockSize bytes, not cleared beforehand
    size_t position = 0;            //!< the first byte of `block` not yet used
    size_t filled = 0;              //!< the bytes of `block` read
    //! The start of a line that the last block cut off, for next() of a view,
    //! and of a string: a source is read through one of the two only.
    LargeVector<char> pending;
    std::string pendingText;
    LargeVector<char> held;  //!< the last such line given as a view
    bool skipping = false;   //!< dropping the rest of a line already reported
    bool finished = false;   //!< the end of input or an error was reached
    bool stoppedBy = false;  //!< a stop ended the source
    FileStatus status;       //!< the failed read's
};
