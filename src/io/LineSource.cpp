/*
 * Cuts the blocks a read function delivers into lines. Both next() functions go through nextLine,
 * which searches the unread part of the block for a line feed and calls refill once that part is
 * used up. Its position in the block, the start of a cut-off line and the skipping flag outlive a
 * call, so an over-long line is reported at once and its remainder dropped by the following call.
 */
#include "io/LineSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "memory/LargeMemory.h"

namespace {

constexpr size_t blockSize = size_t{1} << 16;

}  // namespace

LineSource::LineSource(ReadBlock reader, size_t maxLength, const StopRequest* stop)
    : read(std::move(reader)),
      limit(maxLength),
      stopRequest(stop),
      block(std::make_unique_for_overwrite<char[]>(blockSize)) {}

void LineSource::gather(LargeVector<char>& into, const char* piece, size_t size) {
    into.append(piece, size);  // put to the ceiling as it grows
}

void LineSource::gather(std::string& into, const char* piece, size_t size) {
    // Room at least doubles, and only the added part is put to the ceiling: with capacity 100,
    // size 90 and a piece of 20, room becomes 200 and 100 bytes are asked for.
    if (into.capacity() - into.size() < size) {
        const size_t room = std::max(into.size() + size, 2 * into.capacity());
        admitGrowth(room - into.capacity());
        into.reserve(room);
    }
    into.append(piece, size);
}

bool LineSource::refill() {
    position = 0;
    filled = 0;
    if (finished) {
        return false;
    }
    for (;;) {
        const Transfer got = read(block.get(), blockSize);
        if (got.status.error() == EINTR) {
            continue;
        }
        if (got.status.ok() && got.bytes > 0) {
            filled = got.bytes;
            return true;
        }
        // A count of 0 leaves an ok status here, which is how nextLine tells the end from a
        // failure; once finished is set, the reader is not called again.
        status = got.status;
        finished = true;
        return false;
    }
}

LineSource::Result LineSource::next(std::string& line) {
    std::string_view view;
    const Result result = nextLine(view, line, pendingText);
    // A gathered line was already swapped into `line`, so only a view into the block still needs
    // copying.
    if (result == Result::line && view.data() != line.data()) {
        try {
            if (line.capacity() < view.size()) {
                admitGrowth(view.size() - line.capacity());
            }
            line.assign(view);
        } catch (const std::bad_alloc&) {
            return Result::outOfMemory;
        }
    }
    return result;
}

LineSource::Result LineSource::next(std::string_view& line) {
    return nextLine(line, held, pending);
}

template <typename Buffer>
LineSource::Result LineSource::nextLine(std::string_view& line, Buffer& spanning,
                                        Buffer& gathering) {
    // A line that lies whole in the block is given as a view into it; one
    // that the block cuts off is gathered in `gathering` and handed over
    // through `spanning`.
    for (;;) {
        if (position == filled && !refill()) {
            // The remainder of a line already reported must not come out as a last line of its
            // own.
            const bool wasSkipping = std::exchange(skipping, false);
            if (status.failed()) {
                gathering.clear();
                return Result::readError;
            }
            if (gathering.empty() || wasSkipping) {
                gathering.clear();
                return Result::end;
            }
            spanning.swap(gathering);
            gathering.clear();
            line = std::string_view(spanning.data(), spanning.size());
            return Result::line;
        }
        const char* const start = block.get() + position;
        const size_t available = filled - position;
        const char* lineEnd = static_cast<const char*>(std::memchr(start, '\n', available));
        const size_t piece = lineEnd == nullptr ? available : static_cast<size_t>(lineEnd - start);
        // Steps over the line feed too: for "ab\ncd" the piece is 2 bytes and position moves by 3.
        position += lineEnd == nullptr ? piece : piece + 1;
        if (skipping) {
            skipping = lineEnd == nullptr;
            // Skipping a line of many gigabytes takes long: a stop ends it.
            if (skipping && stopAsked(stopRequest)) {
                skipping = false;
                finished = true;
                stoppedBy = true;
                // Marks the block as used up, so a later call reaches refill, which finished makes
                // return false.
                position = filled;
                gathering.clear();
                return Result::end;
            }
            continue;
        }
        if (gathering.size() + piece > limit) {
            // Replacing a LargeVector frees its memory, which clear() would keep.
            gathering = Buffer();
            // When the line feed is in this piece, the whole line is already consumed and nothing
            // remains to skip.
            skipping = lineEnd == nullptr;
            return Result::tooLong;
        }
        if (lineEnd != nullptr && gathering.empty()) {
            line = std::string_view(start, piece);
            return Result::line;
        }
        try {
            gather(gathering, start, piece);
        } catch (const std::bad_alloc&) {
            gathering = Buffer();
            skipping = lineEnd == nullptr;
            return Result::outOfMemory;
        }
        if (lineEnd != nullptr) {
            spanning.swap(gathering);
            gathering.clear();
            line = std::string_view(spanning.data(), spanning.size());
            return Result::line;
        }
    }
}
