#include "engine/RowOrder.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/IntegerCells.h"
#include "storage/CellEnds.h"
#include "storage/Comparison.h"
#include "storage/RowBlocks.h"
#include "storage/RowIndex.h"
#include "storage/SaveLines.h"

namespace {

// True when `stop` has been asked for; polled at every 4096th row.
bool stopAskedAt(const StopRequest* stop, size_t row) {
    return (row & 4095) == 0 && stopAsked(stop);
}

Relation emptyLike(const Relation& table) {
    return Relation("TEMP", table.getEmptyAttributes());
}

}  // namespace

Relation distinctRows(const Relation& table, const StopRequest* stop) {
    // Each row joins the result unless an equal one is there already: the
    // index holds the result's rows, probed as the input is read.
    Relation result = emptyLike(table);
    RowIndex present(result, static_cast<size_t>(table.getRowCount()));
    RowsAhead rows(table, present);
    while (rows.next()) {
        if (stopAskedAt(stop, static_cast<size_t>(rows.row()))) {
            return emptyLike(table);
        }
        if (present.addUnlessPresent(result.getRowCount(), rows.cells(), rows.hash())) {
            result.insertRow(rows.cells());
        }
    }
    return result;
}

namespace {

// A key's column as the sort reads it: a column of integers as their
// values, read once in order, so that a comparison reads two numbers
// (ORDER of 1,000,000 rows by an INTEGER column in bench/run: 0.77 s with
// orderCells on every comparison, 0.39 s so); any other through orderCells.
struct Key {
    const Attribute* column;
    bool numeric;
    bool descending;
    std::vector<int64_t> integers;  //!< every cell's value, when every cell is an integer
};

// Calls use(k, value) for the value of each cell of the column, in order,
// while every cell is an integer; false when one is not.
template <typename Use>
bool forEachInteger(const Attribute& column, Use&& use) {
    uint64_t next = 0;
    for (int32_t k = 0; k < column.cellCount(); ++k) {
        const std::optional<int64_t> value = integerCell(column.cellStartingAt(next, next));
        if (!value) {
            return false;
        }
        use(k, *value);
    }
    return true;
}

// The values of a numeric column whose every cell is an integer; empty
// when one is not.
[[maybe_unused]] std::vector<int64_t> integersOf(const Attribute& column) {
    std::vector<int64_t> values;
    values.reserve(static_cast<size_t>(column.cellCount()));
    if (!forEachInteger(column, [&](int32_t, int64_t value) { values.push_back(value); })) {
        return {};
    }
    return values;
}

// The rows in the order of one key, a column of integers that lie within
// 2^32 of one another: each row as its value less the least (or the
// greatest less its value, descending) above its row number in 8 bytes,
// sorted as numbers; ties fall to the row number. Empty when the column is
// not such. Sorting these took ORDER of 1,000,000 rows by an INTEGER column
// in bench/run from 0.39 s to 0.21 s, and holds 8 bytes a row.
[[maybe_unused]] LargeVector<int32_t> sortedByOneInteger(const Attribute& column, bool descending) {
    int64_t least = INT64_MAX;
    int64_t greatest = INT64_MIN;
    if (!forEachInteger(column,
                        [&](int32_t, int64_t value) {
                            least = std::min(least, value);
                            greatest = std::max(greatest, value);
                        }) ||
        column.cellCount() == 0 ||
        static_cast<uint64_t>(greatest) - static_cast<uint64_t>(least) > UINT32_MAX) {
        return {};
    }
    LargeVector<uint64_t> packed;
    packed.reserve(static_cast<size_t>(column.cellCount()));
    forEachInteger(column, [&](int32_t k, int64_t value) {
        const uint64_t rank = descending
                                  ? static_cast<uint64_t>(greatest) - static_cast<uint64_t>(value)
                                  : static_cast<uint64_t>(value) - static_cast<uint64_t>(least);
        packed.push_back(rank << 32 | static_cast<uint32_t>(k));
    });
    std::sort(packed.data(), packed.data() + packed.size());
    LargeVector<int32_t> rows;
    rows.reserve(packed.size());
    for (size_t i = 0; i < packed.size(); ++i) {
        rows.push_back(static_cast<int32_t>(static_cast<uint32_t>(packed[i])));
    }
    return rows;
}

}  // namespace

LargeVector<int32_t> sortedRows(const Relation& table, std::span<const SortKey> keys,
                                const StopRequest* stop) {
#ifndef DBSHELL_PLAIN
    if (keys.size() == 1) {
        const Attribute& column = table.viewAttributes()[static_cast<size_t>(keys[0].column)];
        if (isNumericType(column.getType())) {
            LargeVector<int32_t> order = sortedByOneInteger(column, keys[0].descending);
            if (!order.empty()) {
                return stopAsked(stop) ? LargeVector<int32_t>() : std::move(order);
            }
        }
    }
#endif
    std::vector<Key> sortKeys;
    sortKeys.reserve(keys.size());
    for (const SortKey& key : keys) {
        const Attribute& column = table.viewAttributes()[static_cast<size_t>(key.column)];
        Key read{&column, isNumericType(column.getType()), key.descending, {}};
#ifndef DBSHELL_PLAIN
        if (read.numeric) {
            read.integers = integersOf(column);
        }
#endif
        sortKeys.push_back(std::move(read));
    }
    LargeVector<int32_t> order;
    order.reserve(static_cast<size_t>(table.getRowCount()));
    for (int32_t r = 0; r < table.getRowCount(); ++r) {
        order.push_back(r);
    }
    if (stopAsked(stop)) {
        return {};
    }
    // Rows equal on every key keep their order: the row number decides
    // last, so that an in-place sort, with no room of its own, is stable.
    std::sort(order.data(), order.data() + order.size(), [&](int32_t a, int32_t b) {
        for (const Key& key : sortKeys) {
            int c = 0;
            if (!key.integers.empty()) {
                const int64_t x = key.integers[static_cast<size_t>(a)];
                const int64_t y = key.integers[static_cast<size_t>(b)];
                c = x < y ? -1 : x > y ? 1 : 0;
            } else {
                c = orderCells(key.column->cellAt(a), key.column->cellAt(b), key.numeric);
            }
            if (c != 0) {
                return key.descending ? c > 0 : c < 0;
            }
        }
        return a < b;
    });
    if (stopAsked(stop)) {
        return {};
    }
    return order;
}

Relation rowsAt(const Relation& table, std::span<const int32_t> rows, const StopRequest* stop) {
    std::vector<Attribute> columns = table.getEmptyAttributes();
    const std::vector<Attribute>& from = table.viewAttributes();
    // Column by column, each column's cells found by where they end, read
    // in order into an index of this call's own (4 bytes a cell, freed
    // before the next column), so that the table gains no index of its own.
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::string_view text = from[c].allCells();
        CellEnds ends;
        ends.reserveMore(static_cast<size_t>(from[c].cellCount()), text.size());
        uint64_t next = 0;
        for (int32_t k = 0; k < from[c].cellCount(); ++k) {
            from[c].cellStartingAt(next, next);
            ends.append(next);
        }
        if (rows.size() == static_cast<size_t>(from[c].cellCount())) {
            // All the rows, in another order: the text of the column, exactly.
            columns[c].reserve(rows.size(), text.size() - rows.size());
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (stopAskedAt(stop, i)) {
                return emptyLike(table);
            }
            const auto k = static_cast<size_t>(rows[i]);
            const uint64_t begin = ends.start(k);
            columns[c].addCell(text.substr(begin, ends.end(k) - begin - 1));
        }
    }
    return Relation("TEMP", std::move(columns));
}

Relation firstRows(const Relation& table, size_t count) {
    Relation result = emptyLike(table);
    RowBlocks blocks(table);
    while (static_cast<size_t>(result.getRowCount()) < count && blocks.next()) {
        for (size_t r = 0; r < blocks.size() && static_cast<size_t>(result.getRowCount()) < count;
             ++r) {
            result.insertRow(blocks.row(r));
        }
    }
    return result;
}
