#include "engine/CommandLog.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>

#include "engine/Keywords.h"
#include "io/LineSource.h"

namespace {

// The fixed parts of a row line, around the table's name and the cells:
// INSERT INTO's words, each token followed or preceded by one blank. Made at
// compile time, so that comparing a line with them compares pieces of a size
// known there.
struct Spaced {
    char text[32] = {};
    size_t size = 0;
    consteval Spaced(std::initializer_list<std::string_view> words, bool blankBefore,
                     bool blankAfter) {
        for (const std::string_view part : words) {
            if (size > 0 || blankBefore) {
                text[size++] = ' ';
            }
            for (const char c : part) {
                text[size++] = c;
            }
        }
        if (blankAfter) {
            text[size++] = ' ';
        }
    }
    constexpr std::string_view view() const { return {text, size}; }
};
constexpr Spaced rowLineStartText({keyword::insert, word::into}, false, true);
constexpr Spaced rowLineValuesText({word::values, word::from, word::open}, true, true);
constexpr Spaced rowLineCommaText({word::comma}, true, true);
constexpr Spaced rowLineEndText({word::close, word::end}, true, false);
constexpr std::string_view rowLineStart = rowLineStartText.view();
constexpr std::string_view rowLineValues = rowLineValuesText.view();
constexpr std::string_view rowLineComma = rowLineCommaText.view();
constexpr std::string_view rowLineEnd = rowLineEndText.view();

// Takes `piece` off the front of the bytes at `at`, which hold at least as
// many; false when they do not start with it.
inline bool takeFront(const char*& at, std::string_view piece) {
    const bool same = std::memcmp(at, piece.data(), piece.size()) == 0;
    at += piece.size();
    return same;
}

// Gives `put` the row line of a row of `table` whose cell in column c is
// cellOf(c), piece by piece.
template <typename Put, typename CellOf>
void writeRowLine(Put&& put, const Relation& table, CellOf&& cellOf) {
    constexpr std::string_view quote = "\"";
    put(rowLineStart);
    put(std::string_view(table.getTableName()));
    put(rowLineValues);
    const std::vector<Attribute>& columns = table.viewAttributes();
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            put(rowLineComma);
        }
        if (columns[c].isIntegerType()) {
            put(cellOf(c));
        } else {
            put(quote);
            put(cellOf(c));
            put(quote);
        }
    }
    put(rowLineEnd);
}

}  // namespace

void appendRowLine(std::string& out, const Relation& table, int32_t row) {
    writeRowLine([&out](std::string_view piece) { out += piece; }, table,
                 [&](size_t c) { return table.viewAttributes()[c].cellAt(row); });
}

namespace {

// The type of a column as a CREATE TABLE line declares it, so that the
// column it makes has the same type label and declared length.
void appendTypeToken(std::string& out, const Attribute& column) {
    out += column.getType();
    const bool plainInteger = column.isIntegerType() && column.getLength() == 0;
    if (!plainInteger && column.getType().find('(') == std::string::npos) {
        out += '(';
        out += std::to_string(column.getLength());
        out += ')';
    }
}

bool holdsWhiteSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(), isWhiteSpace);
}

}  // namespace

void appendCreateLine(std::string& out, const Relation& table) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    out += "CREATE TABLE ";
    out += table.getTableName();
    out += columns.empty() ? " (" : " ( ";
    bool anyKey = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        out += c > 0 ? " , " : "";
        out += columns[c].getName();
        out += ' ';
        appendTypeToken(out, columns[c]);
        anyKey = anyKey || columns[c].isKey();
    }
    out += " )";
    if (anyKey) {
        out += " PRIMARY KEY ( ";
        const char* separator = "";
        for (const Attribute& column : columns) {
            if (column.isKey()) {
                out += separator;
                out += column.getName();
                separator = " , ";
            }
        }
        out += " )";
    }
    out += " ;";
}

namespace {

// The bytes of the row line of each row of `table`, which must all be at
// most `limit`: first against the longest cell of each column, and only
// when that bound passes `limit`, row by row.
bool rowLinesFit(const Relation& table, size_t limit) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    // INSERT INTO, the name, VALUES FROM ( and ) ;, and for each cell its
    // separator and quotes.
    const size_t fixed = rowLineStart.size() + table.getTableName().size() + rowLineValues.size() +
                         rowLineEnd.size();
    size_t bound = fixed;
    for (const Attribute& column : columns) {
        size_t longest = 0;
        const std::string_view cells = column.allCells();
        for (size_t at = 0; at < cells.size();) {
            const size_t end = cells.find('\n', at);
            longest = std::max(longest, end - at);
            at = end + 1;
        }
        bound += longest + rowLineComma.size() + 2;
    }
    if (bound <= limit) {
        return true;
    }
    for (int32_t row = 0; row < table.getRowCount(); ++row) {
        size_t length = fixed;
        for (const Attribute& column : columns) {
            length += column.cellAt(row).size() + rowLineComma.size() + 2;
        }
        if (length > limit) {
            return false;
        }
    }
    return true;
}

}  // namespace

NotRebuilt whyLinesDoNotRebuild(const Relation& table) {
    const std::string& name = table.getTableName();
    if (name.empty() || holdsWhiteSpace(name)) {
        return NotRebuilt::blank;
    }
    const std::vector<Attribute>& columns = table.viewAttributes();
    std::unordered_map<std::string_view, bool> keyOfName;  // the key flag of each name
    keyOfName.reserve(columns.size());
    bool anyKey = false;
    size_t createLength =
        std::string_view("CREATE TABLE  (  ) PRIMARY KEY (  ) ;").size() + name.size();
    for (const Attribute& column : columns) {
        const std::string& columnName = column.getName();
        if (columnName.empty() || holdsWhiteSpace(columnName) ||
            holdsWhiteSpace(column.getType())) {
            return NotRebuilt::blank;
        }
        // A "," before a name is read as a separator, a ")" as the list's end.
        if (columnName == word::comma || columnName == word::close) {
            return NotRebuilt::name;
        }
        // CREATE TABLE keeps the text before the first "(" as the type.
        if (column.getType().find('(') != std::string::npos) {
            return NotRebuilt::typeText;
        }
        // Every column of a key name is made a key.
        const auto [entry, added] = keyOfName.try_emplace(columnName, column.isKey());
        if (!added && entry->second != column.isKey()) {
            return NotRebuilt::keys;
        }
        anyKey = anyKey || column.isKey();
        // The name twice (once among the keys), the type with its length
        // (at most 13 bytes), the separators.
        createLength += 2 * columnName.size() + column.getType().size() + 13 + 7;
        // The cells, line after line: a line feed ends each, no other white
        // space may be in one, and an INTEGER cell is a value without quotes.
        const std::string_view cells = column.allCells();
        bool atCellStart = true;
        for (const char c : cells) {
            if (c == '\n') {
                if (atCellStart && column.isIntegerType()) {
                    return NotRebuilt::blank;  // an empty INTEGER cell
                }
                atCellStart = true;
                continue;
            }
            if (isWhiteSpace(c)) {
                return NotRebuilt::blank;
            }
            if (atCellStart && c == '"' && column.isIntegerType()) {
                return NotRebuilt::quotedInteger;
            }
            atCellStart = false;
        }
    }
    // The key clause's "(" is read as a name too: a column of that name
    // comes back a key whenever the table has one.
    const auto openNamed = keyOfName.find(word::open);
    if (anyKey && openNamed != keyOfName.end() && !openNamed->second) {
        return NotRebuilt::keys;
    }
    // A line longer than a replay reads is skipped.
    if (createLength > maxLineLength || !rowLinesFit(table, maxLineLength)) {
        return NotRebuilt::tooLong;
    }
    return NotRebuilt::no;
}

void RowLineReader::addTable(const Relation& table) {
    if (has(table)) {
        return;
    }
    // Room first, then the place, so that nothing changes when memory runs out.
    const size_t width = 1 + table.viewAttributes().size();
    cursors.reserveMore(width);
    places.emplace(&table, cursors.size());
    std::fill_n(cursors.appendFaultedIn(width), width, 0);
}

void RowLineReader::rewind() noexcept {
    // Row 0, and every column's first cell at the start of its text.
    std::fill_n(cursors.data(), cursors.size(), 0);
}

void RowLineReader::put(SaveSink& sink, const Relation& table, int32_t row) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    uint64_t* const cursor = cursors.data() + places.find(&table)->second;
    uint64_t& at = cursor[0];
    uint64_t* const starts = cursor + 1;
    if (at > static_cast<uint64_t>(row)) {
        std::fill_n(cursor, 1 + columns.size(), 0);  // passed: read again from the first
    }
    for (size_t c = 0; c < columns.size(); ++c) {
        for (uint64_t r = at; r < static_cast<uint64_t>(row); ++r) {
            columns[c].cellStartingAt(starts[c], starts[c]);
        }
    }
    writeRowLine([&sink](std::string_view piece) { sink.put(piece); }, table,
                 [&](size_t c) { return columns[c].cellStartingAt(starts[c], starts[c]); });
    at = static_cast<uint64_t>(row) + 1;
}

bool isRowLine(std::string_view line, const Relation& table,
               std::span<const std::string_view> cells) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    const size_t n = columns.size();
    if (n == 0 || cells.size() != n) {
        return false;
    }
    const std::string& name = table.getTableName();
    // The length comes first: a line of another length is no row line, and
    // one of this length holds every piece looked for below, so that none of
    // them needs a bound of its own.
    size_t length = rowLineStart.size() + name.size() + rowLineValues.size() +
                    (n - 1) * rowLineComma.size() + rowLineEnd.size();
    for (size_t c = 0; c < n; ++c) {
        length += cells[c].size() + (columns[c].isIntegerType() ? 0 : 2);
    }
    if (line.size() != length) {
        return false;
    }
    const char* at = line.data();
    if (!takeFront(at, rowLineStart) || !takeFront(at, name) || !takeFront(at, rowLineValues)) {
        return false;
    }
    // Each cell: quoted in a column of any type but INTEGER, and followed by
    // " , " or, after the last, by " ) ;".
    auto takeCell = [&at](std::string_view cell, bool quoted) {
        if (quoted && *at++ != '"') {
            return false;
        }
        // A cell read from this very line, where it should be, holds the same bytes.
        if (cell.data() != at && std::memcmp(at, cell.data(), cell.size()) != 0) {
            return false;
        }
        at += cell.size();
        return !quoted || *at++ == '"';
    };
    for (size_t c = 0; c + 1 < n; ++c) {
        if (!takeCell(cells[c], !columns[c].isIntegerType()) || !takeFront(at, rowLineComma)) {
            return false;
        }
    }
    return takeCell(cells[n - 1], !columns[n - 1].isIntegerType()) && takeFront(at, rowLineEnd);
}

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

void CommandLog::record(LogMark mark, const LineEffect& effect) noexcept {
    const bool isPending = hasPending && mark.line == lineCount;
    if (isPending) {
        hasPending = false;
    }
    // A person's mistakes stay out of the log, so that a save file replays
    // what the session did; a line that changed a table is what it did.
    const bool mistake =
        effect.interactive && !effect.changedCatalog && (effect.failed || effect.nothingToReplay);
    if (effect.couldNotRun || effect.valuesRefused || mistake) {
        // Kept already, as lines were logged after it: it stays, as they do.
        if (!isPending && mark.line + 1 == lineCount) {
            dropLast();
        }
        return;
    }
    if (!isPending) {
        return;  // kept as text when the lines after it were begun
    }
    if (effect.madeTable != nullptr) {
        if (!appendTableLines(*effect.madeTable)) {
            // Kept as text instead. The room made for it may have gone to
            // the CREATE TABLE line given up; the line is then left out.
            try {
                append(pending);
            } catch (const std::bad_alloc&) {
            }
        }
        return;
    }
    if (effect.query) {
        return;  // it changed nothing, and a script would not run it
    }
    const AddedRow& added = effect.row;
    if (added.table != nullptr && isRowLine(pending, *added.table, added.cells)) {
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
