#include "engine/CommandLog.h"

#include <algorithm>
#include <utility>

std::string_view CommandLog::append(std::string_view line) {
    constexpr size_t largestBlockSize = size_t{4} << 20;
    // A line starts below 4 GiB in its block: only a line longer than that,
    // alone in a block of its own, could leave the block fuller.
    if (blocks.empty() || line.size() > blocks.back().capacity - blocks.back().used ||
        blocks.back().used > UINT32_MAX) {
        // Blocks start small, so that a short log costs little, and double up
        // to 4 MiB, two huge pages. A line longer than a block gets a block of
        // its own size.
        // A block refused for want of memory leaves the next one's size as it was.
        const size_t size = std::max(line.size(), nextBlockSize);
        Text text(static_cast<char*>(allocateLarge(size)), FreeText{size});
        blocks.push_back(Block{std::move(text), 0, size, starts.size()});
        nextBlockSize = std::min(nextBlockSize * 2, largestBlockSize);
    }
    Block& block = blocks.back();
    starts.push_back(static_cast<uint32_t>(block.used));
    char* copy = block.text.get() + block.used;
    std::copy(line.begin(), line.end(), copy);
    block.used += line.size();
    return std::string_view(copy, line.size());
}

void CommandLog::dropLast() {
    Block& block = blocks.back();
    block.used = starts[starts.size() - 1];
    starts.truncate(starts.size() - 1);
    if (block.firstLine == starts.size()) {
        blocks.pop_back();  // it held that line alone
    }
}

const CommandLog::Block& CommandLog::blockOf(size_t i) const {
    // The last block whose first line is at most i.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), i,
                                  [](size_t line, const Block& b) { return line < b.firstLine; });
    return *(after - 1);
}

std::string_view CommandLog::operator[](size_t i) const {
    const Block& block = blockOf(i);
    const bool lastInBlock =
        &block == &blocks.back() ? i + 1 == starts.size() : i + 1 == (&block + 1)->firstLine;
    const size_t end = lastInBlock ? block.used : starts[i + 1];
    return std::string_view(block.text.get() + starts[i], end - starts[i]);
}

std::vector<std::string_view> CommandLog::all() const {
    std::vector<std::string_view> lines;
    // 16 bytes a line, as much as the log's own text for short lines: asked
    // of the memory ceiling as a large buffer is.
    admitGrowth(starts.size() * sizeof(std::string_view));
    lines.reserve(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        lines.push_back((*this)[i]);
    }
    return lines;
}
