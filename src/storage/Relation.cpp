#include "storage/Relation.h"

#include <ostream>
#include <string_view>
#include <utility>

#include "io/OutputChannel.h"

namespace {

// Both row appends refuse rows or tables of another width with this message.
constexpr std::string_view sizesDiffer = "Failure to insert: the sizes do not match.";

}  // namespace

Relation::Relation(std::string name) : tableName(std::move(name)) {}

Relation::Relation(std::string name, std::vector<Attribute> columns)
    : tableName(std::move(name)), attributes(std::move(columns)) {}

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

Attribute* Relation::getAttributeByName(const std::string& attributeName, std::ostream& out) {
    for (Attribute& column : attributes) {
        if (column.getName() == attributeName) {
            return &column;
        }
    }
    out << "Failure to return: the requested attribute does not exist.";
    return nullptr;
}

void Relation::renameAttribute(const std::string& currentName, std::string newName,
                               std::ostream& out) {
    if (Attribute* column = getAttributeByName(currentName, out)) {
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
        row.emplace_back(column.cellAt(i));
    }
    return row;
}

bool Relation::insertTuple(std::vector<std::string> row, std::ostream& out) {
    const std::vector<std::string_view> cells(row.begin(), row.end());
    return insertRow(cells, out);
}

bool Relation::insertRow(std::span<const std::string_view> row, std::ostream& out) {
    if (row.size() != attributes.size()) {
        out << sizesDiffer;
        return false;
    }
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
    return true;
}

void Relation::insertFromRelation(Relation other, std::ostream& out) {
    if (other.attributes.size() != attributes.size()) {
        out << sizesDiffer;
        return;
    }
    if (other.getAttributeNames() != getAttributeNames()) {
        out << "Failure to insert: the attributes do not match.";
        return;
    }
    for (size_t c = 0; c < attributes.size(); ++c) {
        const Attribute& source = other.attributes[c];
        uint64_t next = 0;  // read in order, without the source's index
        for (int32_t i = 0; i < source.getSize(); ++i) {
            attributes[c].addCell(source.cellStartingAt(next, next));
        }
    }
}

void Relation::removeTuple(int32_t i, std::ostream& out) {
    if (i < 0 || i >= getRowCount()) {
        out << "Failure to delete: the requested index is out of bounds.";
        return;
    }
    for (Attribute& column : attributes) {
        column.removeCell(i);
    }
}

void Relation::removeLastRow() noexcept {
    for (Attribute& column : attributes) {
        column.removeLastCell();
    }
}

void Relation::display(std::ostream& out, const StopRequest* stop) const {
    StreamWriter(out).append("--------------------------\n" + tableName + '\n');
    for (const Attribute& column : attributes) {
        if (stop != nullptr && stop->requested()) {
            return;
        }
        column.display(out, stop);
    }
    StreamWriter(out).append("--------------------------\n");
}
