#include "statements/TableDisplay.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view tableRule = "--------------------------\n";
constexpr std::string_view columnRule = "-------------\n";

bool stopAsked(const StopRequest* stop) {
    return stop != nullptr && stop->requested();
}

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
