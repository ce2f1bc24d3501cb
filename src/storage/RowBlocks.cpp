/*
 * Walks a table forward in blocks, laying views of its cells in one buffer that each next()
 * overwrites, and copies chosen rows out during such a walk.
 */
#include "storage/RowBlocks.h"

#include <algorithm>

// A block has at least one row, however wide the table: 100 columns give 4096 / 100 = 40 rows, 10
// columns the full 64.
RowBlocks::RowBlocks(const Relation& source)
    : table(source),
      width(source.viewAttributes().size()),
      blockRows(std::clamp<size_t>(maxCells / std::max<size_t>(width, 1), 1, block)),
      rows(source.getRowCount()),
      starts(width, 0),
      cells(blockRows * width) {}

bool RowBlocks::next() {
    // count is still the last block's size, 0 before the first call.
    start += static_cast<int32_t>(count);
    if (start >= rows) {
        count = 0;
        return false;
    }
    count = static_cast<size_t>(std::min<int32_t>(static_cast<int32_t>(blockRows), rows - start));
    const std::vector<Attribute>& columns = table.viewAttributes();
    for (size_t c = 0; c < width; ++c) {
        // Column c fills every width-th slot from c on, so the cells lie row after row.
        starts[c] = columns[c].cellsStartingAt(starts[c], count, &cells[c], width);
    }
    return true;
}

Relation rowsAt(const Relation& table, std::span<const int32_t> rows) {
    std::vector<Attribute> columns = table.getEmptyAttributes();
    RowBlocks read(table);
    size_t next = 0;  // the first of `rows` not copied yet
    while (next < rows.size() && read.next()) {
        const int32_t end = read.first() + static_cast<int32_t>(read.size());
        // Positions must not decrease, as earlier blocks are not read again.
        for (; next < rows.size() && rows[next] < end; ++next) {
            const std::span<const std::string_view> row =
                read.row(static_cast<size_t>(rows[next] - read.first()));
            for (size_t c = 0; c < row.size(); ++c) {
                columns[c].addCell(row[c]);
            }
        }
    }
    return Relation("TEMP", std::move(columns));
}
