// Attribute: one column of a table, with all of its cells.
//
// A plain value class: copying a column copies every cell, and the copy is
// independent of the original. Nothing here checks a cell against the type
// text, the declared length or the key flag; callers decide what goes in.
// Not thread-safe.
#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

class Attribute {
  public:
    //! Empty name and type text, not a key, no cells, declared length 0.
    Attribute() = default;
    //! The given name, type text and key flag; no cells; declared length 20.
    Attribute(std::string columnName, std::string typeText, bool isKeyColumn);
    //! As above, with the given declared length.
    Attribute(std::string columnName, std::string typeText, bool isKeyColumn,
              int32_t declaredLength);

    //! Appends a cell after the last one (a copy, or the string itself when
    //! it is handed over).
    void addCell(const std::string& cell);
    void addCell(std::string&& cell);
    //! Removes the cell at position i; later cells move up. Requires 0 <= i < getSize().
    void removeCell(int32_t i);
    //! Removes every cell; name, type text, key flag and declared length stay.
    void clearAllValues();

    //! A copy of the cell at position i. Requires 0 <= i < getSize().
    std::string operator[](int32_t i) const;
    //! The cell at position i, without a copy. Requires 0 <= i < getSize().
    const std::string& cellAt(int32_t i) const { return values[static_cast<size_t>(i)]; }
    //! A copy of all cells, in order.
    std::vector<std::string> getValues() const { return values; }

    //! The name; the reference is valid until the column is renamed or destroyed.
    const std::string& getName() const { return name; }
    //! Replaces the name; nothing else changes.
    void setName(std::string newName) { name = std::move(newName); }
    //! The type text, exactly as given to the constructor.
    const std::string& getType() const { return type; }
    bool isKey() const { return key; }
    //! The number of cells held (not the declared length).
    int32_t getSize() const { return static_cast<int32_t>(values.size()); }
    //! The declared length.
    int32_t getLength() const { return length; }

    //! The type text as shown to users: a type text of exactly "VARCHAR"
    //! gets the declared length in parentheses, any other is shown as stored.
    std::string getTypeLabel() const;

    //! Writes the column to `out`: a rule of 13 hyphens, the name, the type
    //! label, an empty line, each cell on a line of its own, the rule. Does not
    //! flush.
    void display(std::ostream& out = std::cout) const;

  private:
    std::vector<std::string> values;  //!< the cells; cell i belongs to row i
    std::string name;
    std::string type;    //!< type text, e.g. "INTEGER", "VARCHAR", "VARCHAR(20)"
    bool key = false;    //!< primary-key flag; stored, never enforced
    int32_t length = 0;  //!< declared length, fixed at construction
};
