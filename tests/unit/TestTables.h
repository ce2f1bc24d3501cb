// Test helpers: building small tables from rows and reading them back whole.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "storage/Attribute.h"
#include "storage/Relation.h"

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

//! A table of "VARCHAR" columns (not keys, declared length 20) holding `rows`.
inline Relation makeTable(const std::string& name, const std::vector<std::string>& columnNames,
                          const Rows& rows = {}) {
    std::vector<Attribute> columns;
    for (const std::string& columnName : columnNames) {
        columns.emplace_back(columnName, "VARCHAR", false);
    }
    for (const Row& row : rows) {
        for (size_t c = 0; c < columns.size(); ++c) {
            columns[c].addCell(row.at(c));
        }
    }
    return Relation(name, columns);
}

//! A column named Breakfast of this type text and declared length, not a
//! key, holding `cells`.
inline Attribute column(const std::string& type, int32_t length,
                        const std::vector<std::string>& cells) {
    Attribute attribute("Breakfast", type, false, length);
    for (const std::string& cell : cells) {
        attribute.addCell(cell);
    }
    return attribute;
}

//! Every row of `table`, in order.
inline Rows rowsOf(const Relation& table) {
    Rows rows;
    const std::vector<Attribute> columns = table.getAttributes();
    const int32_t count = columns.empty() ? 0 : columns[0].cellCount();
    for (int32_t i = 0; i < count; ++i) {
        rows.push_back(table.getTuple(i));
    }
    return rows;
}

//! Everything a table holds, including what its display leaves out (key flags,
//! declared lengths of non-VARCHAR columns), as one comparable text.
inline std::string dump(const Relation& table) {
    std::ostringstream out;
    out << '[' << table.getTableName() << "] " << table.columnCount() << " columns\n";
    for (const Attribute& column : table.getAttributes()) {
        out << '[' << column.getName() << "] [" << column.getType() << "] key=" << column.isKey()
            << " length=" << column.getLength() << " size=" << column.cellCount() << ':';
        for (const std::string& cell : column.getValues()) {
            out << " [" << cell << ']';
        }
        out << '\n';
    }
    return out.str();
}
