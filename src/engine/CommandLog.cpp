#include "engine/CommandLog.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>

#include "storage/Keywords.h"

void CommandLog::makeRoomFor(size_t length) {
    constexpr size_t largestBlockSize = size_t{4} << 20;
    runs.reserveMore(1);
    starts.reserveMore(1);
    // A line starts below 4 GiB in its block: only a line longer than that,
    // alone in a block of its own, could leave the block fuller.
    if (blocks.empty() || length > blocks.back().capacity - blocks.back().used ||
        blocks.back().used > UINT32_MAX) {
        // Blocks start small, so that a short log costs little, and double up
        // to 4 MiB, two huge pages. A line longer than a block gets a block of
        // its own size.
        // A block refused for want of memory leaves the next one's size as it was.
        const size_t size = std::max(length, nextBlockSize);
        Text text(static_cast<char*>(allocateLarge(size)), FreeText{size});
        Block block{std::move(text), 0, size, starts.size()};
        if (!blocks.empty() && blocks.back().firstText == starts.size()) {
            blocks.back() = std::move(block);  // it holds no line: too small, it makes way
        } else {
            blocks.push_back(std::move(block));
        }
        nextBlockSize = std::min(nextBlockSize * 2, largestBlockSize);
    }
}

std::string_view CommandLog::append(std::string_view line) {
    reserveFor(line.size());
    Block& block = blocks.back();
    starts.push_back(static_cast<uint32_t>(block.used));
    char* copy = block.text.get() + block.used;
    std::copy(line.begin(), line.end(), copy);
    block.used += line.size();
    if (runs.empty() || lastRun().table != nullptr) {
        runs.push_back(Run::ofText(lineCount, starts.size() - 1));
    }
    ++lineCount;
    return std::string_view(copy, line.size());
}

LogMark CommandLog::begin(std::string_view line) {
    if (hasPending) {
        hasPending = false;
        append(pending);  // cannot fail: its room was made when it was begun
    }
    reserveFor(line.size());
    pending = line;
    hasPending = true;
    return LogMark{lineCount};
}

void CommandLog::record(LogMark mark, const LineVerdict& verdict) noexcept {
    const bool isPending = hasPending && mark.line == lineCount;
    if (isPending) {
        hasPending = false;
    }
    if (verdict.keep == LineVerdict::Keep::nothing) {
        // Kept already, as lines were logged after it: it stays, as they do.
        if (!isPending && mark.line + 1 == lineCount) {
            dropLast();
        }
        return;
    }
    if (!isPending) {
        return;  // kept as text when the lines after it were begun
    }
    if (verdict.keep == LineVerdict::Keep::tableLines) {
        if (!appendTableLines(*verdict.table)) {
            // Kept as text instead. The room made for it may have gone to
            // the CREATE TABLE line given up; the line is then left out.
            try {
                append(pending);
            } catch (const std::bad_alloc&) {
            }
        }
        return;
    }
    const AddedRow& added = verdict.row;
#ifdef DBSHELL_PLAIN
    const bool rowLine =
        verdict.keep == LineVerdict::Keep::row && isRowLine(pending, *added.table, added.cells);
#else
    // The statement knows from its tokens whether its line is the row's:
    // the 1,000,000-row replay takes 3.3% fewer instructions than when the
    // bytes are compared again (501 to 485 million for 200,000 rows), which a
    // build with DBSHELL_PLAIN does.
    const bool rowLine = verdict.keep == LineVerdict::Keep::row && added.lineIsRowLine;
#endif
    if (rowLine) {
        try {
            appendRow(*added.table, added.row);
            return;
        } catch (const std::bad_alloc&) {
            // Kept as text instead, in the room made for it.
        }
    }
    append(pending);  // cannot fail: its room was made when it was begun
}

bool CommandLog::appendTableLines(const Relation& table) noexcept {
    const size_t before = lineCount;
    try {
        std::string create;
        appendCreateLine(create, table);
        append(create);
        appendRows(table, 0, static_cast<size_t>(table.getRowCount()));
        return true;
    } catch (const std::bad_alloc&) {
        if (lineCount > before) {
            dropLast();  // the CREATE TABLE line, without its rows
        }
        return false;
    }
}

void CommandLog::startRowRun(const Relation& table, int32_t row) {
    runs.reserveMore(1);
    rowLines.addTable(table);
    runs.push_back(Run::ofRows(lineCount, table, row));
    ++lineCount;
}

void CommandLog::dropLast() {
    const Run& last = lastRun();
    if (last.table == nullptr) {
        const size_t t = starts.size() - 1;
        // The block holding the line: the last one, or the one before when
        // the last holds no line.
        const size_t holding = blocks.back().firstText <= t ? blocks.size() - 1 : blocks.size() - 2;
        blocks[holding].used = starts[t];
        starts.truncate(t);
        // One block that holds no line is kept, with its first line to come,
        // so that a line logged and dropped again and again does not map and
        // unmap memory each time.
        if (holding + 2 == blocks.size()) {
            if (blocks[holding].firstText == t) {
                blocks.pop_back();  // two without a line: the one holding it stays
            } else {
                blocks.back().firstText = t;
            }
        }
    }
    if (lastRunLength() == 1) {
        runs.truncate(runs.size() - 1);
    }
    --lineCount;
}

const CommandLog::Run& CommandLog::runOf(size_t i) const {
    // The last run whose first line is at most i.
    const Run* begin = runs.data();
    const Run* after =
        std::upper_bound(begin, begin + runs.size(), i,
                         [](size_t line, const Run& r) { return line < r.firstLine; });
    return *(after - 1);
}

const CommandLog::Block& CommandLog::blockOf(size_t t) const {
    // The last block whose first line is at most t.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), t,
                                  [](size_t line, const Block& b) { return line < b.firstText; });
    return *(after - 1);
}

std::string_view CommandLog::textLine(size_t t) const {
    const Block& block = blockOf(t);
    const bool lastInBlock =
        t + 1 == starts.size() || (&block != &blocks.back() && t + 1 == (&block + 1)->firstText);
    const size_t end = lastInBlock ? block.used : starts[t + 1];
    return std::string_view(block.text.get() + starts[t], end - starts[t]);
}

CommandLog::Entry CommandLog::entry(size_t i) const {
    const Run& run = runOf(i);
    const size_t offset = i - run.firstLine;
    if (run.table == nullptr) {
        return Entry{textLine(run.firstText() + offset)};
    }
    return Entry{{}, run.table, static_cast<int32_t>(run.firstRow() + offset)};
}

std::string_view CommandLog::line(size_t i, std::string& scratch) const {
    const Entry found = entry(i);
    if (found.table == nullptr) {
        return found.text;
    }
    scratch.clear();
    appendRowLine(scratch, *found.table, found.row);
    return scratch;
}

void CommandLog::appendLine(size_t i, std::string& out) const {
    const Entry found = entry(i);
    if (found.table == nullptr) {
        out += found.text;
    } else {
        appendRowLine(out, *found.table, found.row);
    }
}
