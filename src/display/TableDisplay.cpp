#include "display/TableDisplay.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Comparison.h"
#include "storage/RowBlocks.h"
#include "storage/SaveLines.h"

namespace {

constexpr std::string_view tableRule = "--------------------------\n";
constexpr std::string_view columnRule = "-------------\n";

}  // namespace

void displayColumn(const Attribute& column, OutputSink& writer, const StopRequest* stop) {
    // Blocks larger than a stream's usual buffer are handed to its write
    // whole rather than copied into the buffer first.
    constexpr size_t blockBytes = size_t{1} << 20;
    writer.append(columnRule);
    writer.append(column.getName());
    writer.append('\n');
    writer.append(column.getTypeLabel());
    writer.append("\n\n");
    // The cells' text already holds each cell's line feed. A block ends with
    // the line of the cell that reaches blockBytes, so that a stop leaves
    // whole cells written.
    const std::string_view cells = column.allCells();
    for (size_t at = 0; at < cells.size();) {
        if (stopAsked(stop)) {
            return;
        }
        size_t cut = std::min(cells.size(), at + blockBytes);
        if (cut < cells.size()) {
            cut = cells.find('\n', cut - 1) + 1;
        }
        writer.append(cells.substr(at, cut - at));
        at = cut;
    }
    writer.append(columnRule);
}

void displayTable(const Relation& table, OutputSink& writer, const StopRequest* stop) {
    writer.append(tableRule);
    writer.append(table.getTableName());
    writer.append('\n');
    for (const Attribute& column : table.viewAttributes()) {
        if (stopAsked(stop)) {
            return;
        }
        displayColumn(column, writer, stop);
    }
    writer.append(tableRule);
}

namespace {

// The characters each byte adds to a text's width: none for a byte that
// continues a UTF-8 character, two for a control byte but tab, else one.
constexpr std::array<uint8_t, 256> byteWidths = [] {
    std::array<uint8_t, 256> widths{};
    for (size_t b = 0; b < widths.size(); ++b) {
        const bool continues = (b & 0xC0) == 0x80;
        const bool control = (b < 0x20 && b != '\t') || b == 0x7F;
        widths[b] = continues ? 0 : control ? 2 : 1;
    }
    return widths;
}();

// Appends `text` and blanks up to `width` characters; `shown` is its width.
void appendPadded(std::string& line, std::string_view text, size_t shown, size_t width) {
    line += text;
    line.append(width - shown, ' ');
}

// Appends blanks up to `width` characters, then `text`: a number's place.
void appendRightAligned(std::string& line, std::string_view text, size_t shown, size_t width) {
    line.append(width - shown, ' ');
    line += text;
}

// Hands the line to the writer without its trailing blanks, with a line feed.
void writeLine(OutputSink& writer, std::string& line) {
    const size_t kept = line.find_last_not_of(' ');
    line.resize(kept == std::string::npos ? 0 : kept + 1);
    line += '\n';
    writer.append(line);
}

}  // namespace

size_t shownWidth(std::string_view text) {
    size_t width = 0;
    for (const char c : text) {
        width += byteWidths[static_cast<unsigned char>(c)];
    }
    return width;
}

namespace {

// Calls `each` with the position in `blocks` of every row of its table that
// `picked` (increasing positions) holds, or of every row without it; false
// when a stop ended the reading, polled before each block.
template <typename Each>
bool forRowsOf(RowBlocks& blocks, const std::span<const int32_t>* picked, const StopRequest* stop,
               Each&& each) {
    StopPoll poll(stop);
    size_t next = 0;  // the first of `picked` not reached yet
    while ((picked == nullptr || next < picked->size()) && blocks.next()) {
        if (poll.stoppedAt(blocks.first())) {
            return false;
        }
        if (picked == nullptr) {
            for (size_t r = 0; r < blocks.size(); ++r) {
                each(r);
            }
            continue;
        }
        const int32_t end = blocks.first() + static_cast<int32_t>(blocks.size());
        for (; next < picked->size() && (*picked)[next] < end; ++next) {
            each(static_cast<size_t>((*picked)[next] - blocks.first()));
        }
    }
    return true;
}

// displayRows of `table`, or of the rows of it that `picked` holds, whose
// cells' widths are `cellWidths`.
void displayRowsOf(const Relation& table, const std::span<const int32_t>* picked,
                   std::span<const size_t> cellWidths, OutputSink& writer,
                   const StopRequest* stop) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    const int32_t rows =
        picked == nullptr ? table.getRowCount() : static_cast<int32_t>(picked->size());
    std::string line;
    if (!columns.empty()) {
        std::vector<size_t> widths;
        widths.reserve(columns.size());
        for (const Attribute& column : columns) {
            widths.push_back(shownWidth(column.getName()));
        }
        if (picked != nullptr) {
            for (size_t k = 0; k < columns.size(); ++k) {
                widths[k] = std::max(widths[k], cellWidths[k]);
            }
        } else {
            // The widths first, from each column's text read once, line by line.
            for (size_t k = 0; k < columns.size(); ++k) {
                size_t widest = widths[k];
                size_t width = 0;
                for (const char c : columns[k].allCells()) {
                    if (c == '\n') {
                        widest = std::max(widest, width);
                        width = 0;
                    } else {
                        width += byteWidths[static_cast<unsigned char>(c)];
                    }
                }
                widths[k] = widest;
            }
        }
        for (size_t c = 0; c < columns.size(); ++c) {
            line += c == 0 ? " " : " | ";
            const std::string& name = columns[c].getName();
            appendPadded(line, name, shownWidth(name), widths[c]);
        }
        writeLine(writer, line);
        line.clear();
        for (size_t c = 0; c < columns.size(); ++c) {
            line += c == 0 ? "" : "+";
            line.append(widths[c] + 2, '-');
        }
        writeLine(writer, line);
        // The cells of a numeric column are right-aligned, as numbers are read.
        std::vector<bool> numeric;
        numeric.reserve(columns.size());
        for (const Attribute& column : columns) {
            numeric.push_back(isNumericType(column.getType()));
        }
        // The rows in order, without any column's index of cell ends.
        RowBlocks blocks(table);
        const bool whole = forRowsOf(blocks, picked, stop, [&](size_t r) {
            line.clear();
            const std::span<const std::string_view> row = blocks.row(r);
            for (size_t c = 0; c < row.size(); ++c) {
                line += c == 0 ? " " : " | ";
                (numeric[c] ? appendRightAligned : appendPadded)(line, row[c], shownWidth(row[c]),
                                                                 widths[c]);
            }
            writeLine(writer, line);
        });
        if (!whole) {
            return;
        }
    }
    writer.append('(');
    writer.append(std::to_string(rows));
    writer.append(rows == 1 ? " row)\n" : " rows)\n");
}

}  // namespace

void displayRows(const Relation& table, OutputSink& writer, const StopRequest* stop) {
    displayRowsOf(table, nullptr, {}, writer, stop);
}

void displayRows(const Relation& table, std::span<const int32_t> picked,
                 std::span<const size_t> widths, OutputSink& writer, const StopRequest* stop) {
    displayRowsOf(table, &picked, widths, writer, stop);
}
