#include "storage/Relation.h"

#include <string_view>
#include <utility>

Relation::Relation(std::string name) : tableName(std::move(name)) {}

Relation::Relation(std::string name, std::vector<Attribute> columns)
    : tableName(std::move(name)), attributes(std::move(columns)) {}

void Relation::insertAttributes(std::vector<Attribute> newAttributes) {
    forgetRows();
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

const Attribute* Relation::getAttributeByName(std::string_view attributeName) const {
    for (const Attribute& column : attributes) {
        if (column.getName() == attributeName) {
            return &column;
        }
    }
    return nullptr;
}

Attribute* Relation::getAttributeByName(std::string_view attributeName) {
    forgetRows();  // the column given may have its cells changed
    return const_cast<Attribute*>(std::as_const(*this).getAttributeByName(attributeName));
}

TableChange Relation::renameAttribute(std::string_view currentName, std::string newName) {
    Attribute* column = getAttributeByName(currentName);
    if (column == nullptr) {
        return TableChange::noSuchAttribute;
    }
    column->setName(std::move(newName));
    return TableChange::done;
}

int32_t Relation::getRowCount() const {
    return attributes.empty() ? 0 : attributes[0].cellCount();
}

std::vector<std::string> Relation::getTuple(int32_t i) const {
    std::vector<std::string> row;
    row.reserve(attributes.size());
    for (const Attribute& column : attributes) {
        row.emplace_back(column.cellAt(i));
    }
    return row;
}

TableChange Relation::insertTuple(std::vector<std::string> row) {
    const std::vector<std::string_view> cells(row.begin(), row.end());
    return insertRow(cells);
}

TableChange Relation::insertRow(std::span<const std::string_view> row) {
    if (row.size() != attributes.size()) {
        return TableChange::sizesDiffer;
    }
    forgetRows();
    // One pass, each column making room for its cell only when it has none;
    // when memory runs out, the columns already given the cell lose it again,
    // so no row is left half-added.
    size_t given = 0;
    try {
        for (; given < row.size(); ++given) {
            attributes[given].addCell(row[given]);
        }
    } catch (...) {
        for (size_t c = 0; c < given; ++c) {
            attributes[c].removeLastCell();
        }
        throw;
    }
    return TableChange::done;
}

TableChange Relation::insertFromRelation(Relation other) {
    if (other.attributes.size() != attributes.size()) {
        return TableChange::sizesDiffer;
    }
    if (other.getAttributeNames() != getAttributeNames()) {
        return TableChange::attributesDiffer;
    }
    // When memory runs out, every column goes back to the cells it had, so
    // that the columns keep one length.
    forgetRows();
    const auto before = static_cast<size_t>(getRowCount());
    try {
        for (size_t c = 0; c < attributes.size(); ++c) {
            const Attribute& source = other.attributes[c];
            uint64_t next = 0;  // read in order, without the source's index
            for (int32_t i = 0; i < source.cellCount(); ++i) {
                attributes[c].addCell(source.cellStartingAt(next, next));
            }
        }
    } catch (...) {
        for (Attribute& column : attributes) {
            column.truncateCells(before);
        }
        throw;
    }
    return TableChange::done;
}

TableChange Relation::removeTuple(int32_t i) {
    if (i < 0 || i >= getRowCount()) {
        return TableChange::outOfBounds;
    }
    forgetRows();
    // Every column's memory for the removal first, so that the row goes from
    // all of them or, when memory runs out, from none.
    for (Attribute& column : attributes) {
        column.prepareRemoval(i);
    }
    for (Attribute& column : attributes) {
        column.removePrepared(i);
    }
    return TableChange::done;
}

void Relation::removeLastRow() noexcept {
    forgetRows();
    for (Attribute& column : attributes) {
        column.removeLastCell();
    }
}
