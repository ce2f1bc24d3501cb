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

void LineSource::gather(const char* piece, size_t size) {
    pending.append(piece, size);  // put to the ceiling as it grows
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
        status = got.status;
        finished = true;
        return false;
    }
}

LineSource::Result LineSource::next(std::string& line) {
    std::string_view view;
    const Result result = nextLine(view, held);
    if (result == Result::line) {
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
    return nextLine(line, held);
}

LineSource::Result LineSource::nextLine(std::string_view& line, LargeVector<char>& spanning) {
    // A line that lies whole in the block is given as a view into it; one
    // that the block cuts off is gathered in `pending` and handed over
    // through `spanning`.
    for (;;) {
        if (position == filled && !refill()) {
            const bool wasSkipping = std::exchange(skipping, false);
            if (status.failed()) {
                pending.clear();
                return Result::readError;
            }
            if (pending.empty() || wasSkipping) {
                pending.clear();
                return Result::end;
            }
            spanning.swap(pending);
            pending.clear();
            line = std::string_view(spanning.data(), spanning.size());
            return Result::line;
        }
        const char* const start = block.get() + position;
        const size_t available = filled - position;
        const char* lineEnd = static_cast<const char*>(std::memchr(start, '\n', available));
        const size_t piece = lineEnd == nullptr ? available : static_cast<size_t>(lineEnd - start);
        position += lineEnd == nullptr ? piece : piece + 1;
        if (skipping) {
            skipping = lineEnd == nullptr;
            // Skipping a line of many gigabytes takes long: a stop ends it.
            if (skipping && stopAsked(stopRequest)) {
                skipping = false;
                finished = true;
                stoppedBy = true;
                position = filled;
                pending.clear();
                return Result::end;
            }
            continue;
        }
        if (pending.size() + piece > limit) {
            pending = LargeVector<char>();
            skipping = lineEnd == nullptr;
            return Result::tooLong;
        }
        if (lineEnd != nullptr && pending.empty()) {
            line = std::string_view(start, piece);
            return Result::line;
        }
        try {
            gather(start, piece);
        } catch (const std::bad_alloc&) {
            pending = LargeVector<char>();
            skipping = lineEnd == nullptr;
            return Result::outOfMemory;
        }
        if (lineEnd != nullptr) {
            spanning.swap(pending);
            pending.clear();
            line = std::string_view(spanning.data(), spanning.size());
            return Result::line;
        }
    }
}
