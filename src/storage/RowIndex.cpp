#include "storage/RowIndex.h"

#include <cassert>
#include <functional>
#include <string_view>

namespace {

// True when row `a` of `left` and row `b` of `right`, two tables with the
// same number of columns, are equal cell by cell.
bool rowsEqual(const Relation& left, int32_t a, const Relation& right, int32_t b) {
    const std::vector<Attribute>& l = left.viewAttributes();
    const std::vector<Attribute>& r = right.viewAttributes();
    for (size_t c = 0; c < l.size(); ++c) {
        if (l[c].cellAt(a) != r[c].cellAt(b)) {
            return false;
        }
    }
    return true;
}

}  // namespace

size_t hashRow(const Relation& table, int32_t row) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    size_t seed = columns.size();
    for (const Attribute& column : columns) {
        seed ^= std::hash<std::string_view>{}(column.cellAt(row)) + 0x9e3779b97f4a7c15ULL +
                (seed << 6) + (seed >> 2);
    }
    return seed;
}

RowIndex::RowIndex(const Relation& indexed, size_t maxRows) : table(indexed) {
    size_t capacity = 16;
    while (capacity < 2 * maxRows) {
        capacity *= 2;
    }
    slots.assign(capacity, Slot{});
}

void RowIndex::add(int32_t row, size_t hash) {
    ++count;
    assert(count <= slots.size() / 2);
    size_t i = hash & (slots.size() - 1);
    while (slots[i].row != empty) {
        i = (i + 1) & (slots.size() - 1);
    }
    slots[i] = Slot{row, tagOf(hash)};
}

bool RowIndex::contains(const Relation& other, int32_t row, size_t hash) const {
    for (size_t i = hash & (slots.size() - 1); slots[i].row != empty;
         i = (i + 1) & (slots.size() - 1)) {
        if (slots[i].tag == tagOf(hash) && rowsEqual(table, slots[i].row, other, row)) {
            return true;
        }
    }
    return false;
}

RowIndex indexRows(const Relation& table, size_t extra) {
    const int32_t count = table.getRowCount();
    RowIndex index(table, static_cast<size_t>(count) + extra);
    for (int32_t i = 0; i < count; ++i) {
        const size_t hash = hashRow(table, i);
        if (!index.contains(table, i, hash)) {
            index.add(i, hash);
        }
    }
    return index;
}
