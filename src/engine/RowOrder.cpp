#include "engine/RowOrder.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <utility>

#include "storage/Comparison.h"
#include "storage/RowBlocks.h"
#include "storage/RowIndex.h"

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

std::vector<int32_t> sortedRows(const Relation& table, std::span<const SortKey> keys,
                                const StopRequest* stop) {
    struct Key {
        const Attribute* column;
        bool numeric;
        bool descending;
    };
    std::vector<Key> sortKeys;
    sortKeys.reserve(keys.size());
    for (const SortKey& key : keys) {
        const Attribute& column = table.viewAttributes()[static_cast<size_t>(key.column)];
        sortKeys.push_back(Key{&column, isNumericType(column.getType()), key.descending});
    }
    std::vector<int32_t> order(static_cast<size_t>(table.getRowCount()));
    std::iota(order.begin(), order.end(), 0);
    if (stopAsked(stop)) {
        return {};
    }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        for (const Key& key : sortKeys) {
            const int c = orderCells(key.column->cellAt(a), key.column->cellAt(b), key.numeric);
            if (c != 0) {
                return key.descending ? c > 0 : c < 0;
            }
        }
        return false;
    });
    if (stopAsked(stop)) {
        return {};
    }
    return order;
}

Relation rowsAt(const Relation& table, std::span<const int32_t> rows, const StopRequest* stop) {
    std::vector<Attribute> columns = table.getEmptyAttributes();
    const std::vector<Attribute>& from = table.viewAttributes();
    // Column by column: each column's cells are read from one column's text.
    for (size_t c = 0; c < columns.size(); ++c) {
        // All the rows, in another order: the text of the column, exactly.
        if (rows.size() == static_cast<size_t>(from[c].cellCount())) {
            columns[c].reserve(rows.size(), from[c].allCells().size() - rows.size());
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (stopAskedAt(stop, i)) {
                return emptyLike(table);
            }
            columns[c].addCell(from[c].cellAt(rows[i]));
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
