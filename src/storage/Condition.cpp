#include "storage/Condition.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Where a column is read: the start of its cell of row `row`.
struct Cursor {
    int32_t row = 0;
    uint64_t at = 0;
};

// Cell `row` of `column`, read on from the cursor, which is left at the row
// after it. Requires cursor.row <= row < column.getSize().
std::string_view cellOf(const Attribute& column, Cursor& cursor, int32_t row) {
    uint64_t next = 0;
    for (; cursor.row < row; ++cursor.row) {
        column.cellStartingAt(cursor.at, next);
        cursor.at = next;
    }
    const std::string_view cell = column.cellStartingAt(cursor.at, next);
    cursor.at = next;
    ++cursor.row;
    return cell;
}

}  // namespace

std::optional<Relation> equality(std::string_view attributeName, std::string_view value,
                                 const Relation& table, const StopRequest* stop) {
    const Attribute* test = table.getAttributeByName(attributeName);
    if (test == nullptr) {
        return std::nullopt;
    }
    const std::vector<Attribute>& input = table.viewAttributes();
    const auto tested = static_cast<size_t>(test - input.data());
    std::vector<Attribute> columns = table.getEmptyAttributes();
    // Each column is read in row order, from where its last cell read ended,
    // so that no column's index of cell ends is built for the filter; the
    // columns but the tested one are read only up to the rows that match.
    std::vector<Cursor> cursors(input.size());
    const int32_t rows = test->getSize();
    for (int32_t j = 0; j < rows; ++j) {
        if ((j & 4095) == 0 && stop != nullptr && stop->requested()) {
            return Relation("TEMP", table.getEmptyAttributes());
        }
        const Cursor before = cursors[tested];
        if (cellOf(*test, cursors[tested], j) != value) {
            continue;
        }
        cursors[tested] = before;  // read again below, as every column's cell is
        for (size_t k = 0; k < input.size(); ++k) {
            columns[k].addCell(cellOf(input[k], cursors[k], j));
        }
    }
    return Relation("TEMP", std::move(columns));
}
