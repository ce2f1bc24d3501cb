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

void displayRows(const Relation& table, OutputSink& writer, const StopRequest* stop) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    const int32_t rows = table.getRowCount();
    std::string line;
    if (!columns.empty()) {
        // The widths first, from each column's text read once, line by line.
        std::vector<size_t> widths;
        widths.reserve(columns.size());
        for (const Attribute& column : columns) {
            size_t widest = shownWidth(column.getName());
            size_t width = 0;
            for (const char c : column.allCells()) {
                if (c == '\n') {
                    widest = std::max(widest, width);
                    width = 0;
                } else {
                    width += byteWidths[static_cast<unsigned char>(c)];
                }
            }
            widths.push_back(widest);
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
        StopPoll poll(stop);
        while (blocks.next()) {
            if (poll.stoppedAt(blocks.first())) {
                return;
            }
            for (size_t r = 0; r < blocks.size(); ++r) {
                line.clear();
                const std::span<const std::string_view> row = blocks.row(r);
                for (size_t c = 0; c < row.size(); ++c) {
                    line += c == 0 ? " " : " | ";
                    (numeric[c] ? appendRightAligned : appendPadded)(line, row[c],
                                                                     shownWidth(row[c]), widths[c]);
                }
                writeLine(writer, line);
            }
        }
    }
    writer.append('(');
    writer.append(std::to_string(rows));
    writer.append(rows == 1 ? " row)\n" : " rows)\n");
}
