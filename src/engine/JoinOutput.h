// JoinOutput: a join's result columns, filled a pair at a time; a first pass
// may count the pairs' bytes, so that the columns are made whole at once and
// take no more memory than their cells (a column grown by doubling holds the
// old and the new room while it copies). Used by Join alone; prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Join.h"
#include "storage/Attribute.h"
#include "storage/Relation.h"

class JoinOutput {
  public:
    JoinOutput(const Relation& rightTable, const JoinPairing& pairing, const Relation& leftTable)
        : right(rightTable), columns(leftTable.getEmptyAttributes()) {
        const std::vector<Attribute> rightColumns = rightTable.getEmptyAttributes();
        if (pairing.rightKept) {
            kept = *pairing.rightKept;
        } else {
            for (size_t c = 0; c < rightColumns.size(); ++c) {
                kept.push_back(c);
            }
        }
        for (const size_t c : kept) {
            columns.push_back(rightColumns[c]);
        }
        bytes.assign(columns.size(), 0);
    }

    //! Counts the pair of the left row whose cells are `leftCells` and right
    //! row `r`, for makeRoom; false when the result would hold more rows
    //! than a table can.
    bool count(std::span<const std::string_view> leftCells, int32_t r) {
        if (counted == static_cast<size_t>(INT32_MAX)) {
            return false;
        }
        ++counted;
        const std::vector<Attribute>& rightColumns = right.viewAttributes();
        for (size_t k = 0; k < leftCells.size(); ++k) {
            bytes[k] += leftCells[k].size();
        }
        for (size_t k = 0; k < kept.size(); ++k) {
            bytes[leftCells.size() + k] += rightColumns[kept[k]].cellAt(r).size();
        }
        return true;
    }
    //! Counts a pair whose left row's cells are not at hand, with right row
    //! `r`: estimateLeft then sizes the left's columns. False as count is.
    bool countRight(int32_t r) {
        if (counted == static_cast<size_t>(INT32_MAX)) {
            return false;
        }
        ++counted;
        const std::vector<Attribute>& rightColumns = right.viewAttributes();
        const size_t width = columns.size() - kept.size();
        for (size_t k = 0; k < kept.size(); ++k) {
            bytes[width + k] += rightColumns[kept[k]].cellAt(r).size();
        }
        return true;
    }
    //! The bytes the left's columns take for the pairs countRight counted,
    //! from each column's mean cell and a sixteenth more: more than that
    //! grows a column by doubling, as any column grows.
    void estimateLeft(const Relation& leftTable) {
        const std::vector<Attribute>& leftColumns = leftTable.viewAttributes();
        for (size_t k = 0; k < leftColumns.size(); ++k) {
            const auto cells = static_cast<size_t>(leftColumns[k].cellCount());
            if (cells == 0) {
                continue;
            }
            const size_t text = leftColumns[k].allCells().size() - cells;  // less the line feeds
            const auto mean = static_cast<double>(text) / static_cast<double>(cells);
            bytes[k] = static_cast<size_t>(mean * static_cast<double>(counted) * (17.0 / 16.0));
        }
    }
    //! Makes room for the pairs counted.
    void makeRoom() {
        for (size_t k = 0; k < columns.size(); ++k) {
            columns[k].reserve(counted, bytes[k]);
        }
    }
    //! Adds the pair of the left row whose cells are `leftCells` and right
    //! row `r`; false, adding nothing, when the result holds as many rows as
    //! a table can.
    bool add(std::span<const std::string_view> leftCells, int32_t r) {
        if (rows == static_cast<size_t>(INT32_MAX)) {
            return false;
        }
        ++rows;
        const std::vector<Attribute>& rightColumns = right.viewAttributes();
        const size_t width = leftCells.size();
        for (size_t k = 0; k < width; ++k) {
            columns[k].addCell(leftCells[k]);
        }
        for (size_t k = 0; k < kept.size(); ++k) {
            columns[width + k].addCell(rightColumns[kept[k]].cellAt(r));
        }
        return true;
    }
    Relation finished() && { return Relation("TEMP", std::move(columns)); }
    Relation empty() const {
        std::vector<Attribute> none;
        for (const Attribute& column : columns) {
            none.emplace_back(column.getName(), column.getType(), column.isKey(),
                              column.getLength());
        }
        return Relation("TEMP", std::move(none));
    }

  private:
    const Relation& right;
    std::vector<Attribute> columns;
    std::vector<size_t> kept;
    std::vector<size_t> bytes;
    size_t counted = 0;
    size_t rows = 0;
};
