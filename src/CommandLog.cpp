#include "CommandLog.h"

#include <algorithm>

void CommandLog::append(std::string_view line) {
    constexpr size_t largestBlockSize = size_t{1} << 20;
    if (line.size() > freeSize) {
        // Blocks start small, so that a short log costs little, and double up
        // to 1 MiB. A line longer than a block gets a block of its own size.
        const size_t size = std::max(line.size(), nextBlockSize);
        nextBlockSize = std::min(nextBlockSize * 2, largestBlockSize);
        blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        freeSpace = blocks.back().get();
        freeSize = size;
    }
    // Grows fourfold once long, as a column does: fewer moves of a long list.
    if (lines.size() == lines.capacity() && lines.size() >= 4096) {
        lines.reserve(lines.size() * 4);
    }
    std::copy(line.begin(), line.end(), freeSpace);
    lines.emplace_back(freeSpace, line.size());
    freeSpace += line.size();
    freeSize -= line.size();
}
