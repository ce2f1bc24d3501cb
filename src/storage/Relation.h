// Relation: a named table, stored column by column.
//
// Row i is the cell at position i of every column, in column order; the row
// count is the cell count of the first column (0 for a table without
// columns). A plain value class: copies are independent. Failures print one
// message, with no line end, to the stream the operation is handed, and
// leave the table as it was. Not thread-safe.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/StopRequest.h"
#include "storage/Attribute.h"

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

    //! A copy of column i with its cells. Requires 0 <= i < getSize().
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
    //! through it change the table; valid until columns are added. When there is
    //! none, prints "Failure to return: the requested attribute does not exist."
    //! to `out` and gives nullptr.
    Attribute* getAttributeByName(const std::string& attributeName, std::ostream& out);
    //! Gives the first column named `currentName` the name `newName`; when there
    //! is none, only the lookup's message is printed to `out`.
    void renameAttribute(const std::string& currentName, std::string newName, std::ostream& out);

    //! The number of columns.
    int32_t getSize() const { return static_cast<int32_t>(attributes.size()); }
    //! The number of rows: the first column's cell count, 0 without columns.
    int32_t getRowCount() const;

    //! Row i: one cell per column, in column order. Requires 0 <= i < getRowCount().
    std::vector<std::string> getTuple(int32_t i) const;
    //! Appends the row, cell c to column c, and gives true. A row whose length
    //! differs from the column count prints "Failure to insert: the sizes do
    //! not match." to `out` instead and gives false. When memory runs out
    //! (std::bad_alloc, passed on), no column has the row.
    bool insertTuple(std::vector<std::string> row, std::ostream& out);
    //! As insertTuple, copying the cells from where they are.
    bool insertRow(std::span<const std::string_view> row, std::ostream& out);
    //! Appends every row of `other`. Prints to `out` "Failure to insert: the
    //! sizes do not match." when the column counts differ, else "Failure to
    //! insert: the attributes do not match." when the ordered column names differ.
    void insertFromRelation(Relation other, std::ostream& out);
    //! Removes row i. Prints "Failure to delete: the requested index is out of
    //! bounds." to `out` when i is negative or not below the row count.
    void removeTuple(int32_t i, std::ostream& out);
    //! Removes the last row, which cannot fail. Requires getRowCount() > 0.
    void removeLastRow() noexcept;

    //! Writes the table to `out`: a rule of 26 hyphens, the name, each column's
    //! display, the rule. Does not flush. When `stop` is given and asks for a
    //! stop, writing ends before the next column or block of cells (see
    //! Attribute::display), leaving the rest of the table unwritten.
    void display(std::ostream& out, const StopRequest* stop = nullptr) const;

  private:
    std::string tableName;
    std::vector<Attribute> attributes;  //!< the columns, in declaration order
};
