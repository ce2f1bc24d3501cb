/*
 * Holds a table as a list of columns, each an Attribute with its own cells, so a row exists only
 * as the cells at one index across the columns. The columns must therefore stay equally long:
 * insertTuple and removeTuple touch each of them, and getRowCount lets the first speak for all.
 * Refused operations print a message to std::cout without a line feed and change nothing.
 */
#include "Relation.h"

#include <iostream>
#include <string_view>
#include <utility>

namespace {

// Both row appends refuse rows or tables of another width with this message.
constexpr std::string_view sizesDiffer = "Failure to insert: the sizes do not match.";

}  // namespace

Relation::Relation(std::string name) : tableName(std::move(name)) {}

Relation::Relation(std::string name, std::vector<Attribute> columns)
    : tableName(std::move(name)), attributes(std::move(columns)) {}

// Columns are moved in together with their cells, so the caller must supply columns as long as
// those already present.
void Relation::insertAttributes(std::vector<Attribute> newAttributes) {
    for (Attribute& column : newAttributes) {
        attributes.push_back(std::move(column));
    }
}

std::vector<std::string> Relation::getAttributeNames() const {
    std::vector<std::string> names;
    names.reserve(attributes.size());
    for (const Attribute& column : attributes) {
        names.push_back(column.getName());
    }
    return names;
}

std::vector<Attribute> Relation::getEmptyAttributes() const {
    std::vector<Attribute> columns;
    columns.reserve(attributes.size());
    for (const Attribute& column : attributes) {
        columns.emplace_back(column.getName(), column.getType(), column.isKey(),
                             column.getLength());
    }
    return columns;
}

// The pointer leads into the attributes vector, so a later insertAttributes may reallocate and
// leave it dangling. Among equal names the first column wins.
Attribute* Relation::getAttributeByName(const std::string& attributeName) {
    for (Attribute& column : attributes) {
        if (column.getName() == attributeName) {
            return &column;
        }
    }
    std::cout << "Failure to return: the requested attribute does not exist.";
    return nullptr;
}

void Relation::renameAttribute(const std::string& currentName, std::string newName) {
    if (Attribute* column = getAttributeByName(currentName)) {
        column->setName(std::move(newName));
    }
}

int32_t Relation::getRowCount() const {
    return attributes.empty() ? 0 : attributes[0].getSize();
}

std::vector<std::string> Relation::getTuple(int32_t i) const {
    std::vector<std::string> row;
    row.reserve(attributes.size());
    for (const Attribute& column : attributes) {
        row.push_back(column.cellAt(i));
    }
    return row;
}

bool Relation::insertTuple(std::vector<std::string> row) {
    if (row.size() != attributes.size()) {
        std::cout << sizesDiffer;
        return false;
    }
    // A column that cannot grow (memory has run out) takes back the cells
    // already added to the columns before it, so no row is left half-added.
    size_t added = 0;
    try {
        for (; added < row.size(); ++added) {
            attributes[added].addCell(std::move(row[added]));
        }
    } catch (...) {
        // With added at 2 when the third column throws, this removes the last cell of column 1,
        // then of column 0; the failing column itself is left alone.
        while (added > 0) {
            --added;
            attributes[added].removeCell(attributes[added].getSize() - 1);
        }
        throw;
    }
    return true;
}

// Taking other by value lets a table be appended to itself: the loop reads a separate copy, whose
// size does not grow. Names must match in order; types are not compared.
void Relation::insertFromRelation(Relation other) {
    if (other.attributes.size() != attributes.size()) {
        std::cout << sizesDiffer;
        return;
    }
    if (other.getAttributeNames() != getAttributeNames()) {
        std::cout << "Failure to insert: the attributes do not match.";
        return;
    }
    for (size_t c = 0; c < attributes.size(); ++c) {
        const Attribute& source = other.attributes[c];
        for (int32_t i = 0; i < source.getSize(); ++i) {
            attributes[c].addCell(source.cellAt(i));
        }
    }
}

void Relation::removeTuple(int32_t i) {
    // With 3 rows the indexes 0 to 2 pass; a table without rows refuses every index.
    if (i < 0 || i >= getRowCount()) {
        std::cout << "Failure to delete: the requested index is out of bounds.";
        return;
    }
    for (Attribute& column : attributes) {
        column.removeCell(i);
    }
}

void Relation::display(std::ostream& out) const {
    out << "--------------------------\n" << tableName << '\n';
    for (const Attribute& column : attributes) {
        column.display(out);
    }
    out << "--------------------------\n";
}
