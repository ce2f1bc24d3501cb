// Relation: a named table, stored column by column.
//
// Row i is the cell at position i of every column, in column order; the row
// count is the cell count of the first column (0 for a table without
// columns). A plain value class: copies are independent. Nothing here prints:
// an operation that can be refused gives back a TableChange saying why, and
// a refused operation leaves the table as it was. Not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Attribute.h"

//! What a row or column operation did to a table.
enum class TableChange : uint8_t {
    done,
    sizesDiffer,       //!< a row, or a table, of another column count
    attributesDiffer,  //!< a table whose ordered column names differ
    outOfBounds,       //!< a row position that is negative or not below the row count
    noSuchAttribute,   //!< no column has the name
};

struct KeptRows;

class Relation {
  public:
    //! A table with the given name and no columns.
    explicit Relation(std::string name);
    //! A table with the given name and copies of the given columns, in order.
    //! The columns are taken as they are: the caller gives each the same cell count.
    Relation(std::string name, std::vector<Attribute> columns);

    //! Appends copies of the given columns after the existing ones.
    void insertAttributes(std::vector<Attribute> newAttributes);

    //! The name; the reference is valid until the table is renamed or destroyed.
    const std::string& getTableName() const { return tableName; }
    void setTableName(std::string newName) { tableName = std::move(newName); }

    //! A copy of column i with its cells. Requires 0 <= i < columnCount().
    Attribute operator[](int32_t i) const { return attributes[static_cast<size_t>(i)]; }
    //! Copies of all columns, in order, with their cells.
    std::vector<Attribute> getAttributes() const { return attributes; }
    //! The columns with their names, type texts, key flags and declared lengths,
    //! but no cells: the start of a result table built row by row.
    std::vector<Attribute> getEmptyAttributes() const;
    //! Read-only access to the columns, without copying any cell.
    const std::vector<Attribute>& viewAttributes() const { return attributes; }
    //! The column names, in column order.
    std::vector<std::string> getAttributeNames() const;
    //! The first column named exactly `attributeName`, inside this table: changes
    //! through it change the table; valid until columns are added. nullptr
    //! when there is none.
    Attribute* getAttributeByName(std::string_view attributeName);
    const Attribute* getAttributeByName(std::string_view attributeName) const;
    //! Gives the first column named `currentName` the name `newName`; gives
    //! noSuchAttribute, renaming nothing, when there is none.
    TableChange renameAttribute(std::string_view currentName, std::string newName);

    //! The number of columns.
    int32_t columnCount() const { return static_cast<int32_t>(attributes.size()); }
    //! The number of rows: the first column's cell count, 0 without columns.
    int32_t getRowCount() const;

    //! Row i: one cell per column, in column order. Requires 0 <= i < getRowCount().
    std::vector<std::string> getTuple(int32_t i) const;
    //! Appends the row, cell c to column c. A row whose length differs from
    //! the column count is refused with sizesDiffer. When memory runs out
    //! (std::bad_alloc, passed on), no column has the row.
    TableChange insertTuple(std::vector<std::string> row);
    //! As insertTuple, copying the cells from where they are.
    TableChange insertRow(std::span<const std::string_view> row);
    //! Appends every row of `other`. Refused with sizesDiffer when the column
    //! counts differ, else with attributesDiffer when the ordered column names
    //! differ. When memory runs out (std::bad_alloc, passed on), the table is
    //! as it was.
    TableChange insertFromRelation(Relation other);
    //! Removes row i; refused with outOfBounds when i is negative or not
    //! below the row count. When memory runs out (std::bad_alloc, passed on),
    //! the table is as it was.
    TableChange removeTuple(int32_t i);
    //! Removes the last row, which cannot fail. Requires getRowCount() > 0.
    void removeLastRow() noexcept;

    //! The index of the rows that a query kept for the table as it is now
    //! (see knownRows in RowIndex.h); null when there is none. Any change
    //! of the rows drops it, and so does the table's end: a closed table's
    //! index goes with it, and another table never sees it.
    const std::shared_ptr<KeptRows>& keptRows() const { return kept; }
    //! Keeps `index` for the table's rows as they are now; the table itself
    //! does not change, so a query over a stored table may call it.
    void keepRows(std::shared_ptr<KeptRows> index) const { kept = std::move(index); }

  private:
    //! Drops the kept index, before the rows change.
    void forgetRows() noexcept {
        if (kept) {
            kept.reset();
        }
    }
    std::string tableName;
    std::vector<Attribute> attributes;  //!< the columns, in declaration order
    //! Row positions only, so a copy's or a moved table's rows still match.
    mutable std::shared_ptr<KeptRows> kept;
};
