#include "Attribute.h"

#include <iostream>
#include <utility>

Attribute::Attribute(std::string columnName, std::string typeText, bool isKeyColumn)
    : Attribute(std::move(columnName), std::move(typeText), isKeyColumn, 20) {}

Attribute::Attribute(std::string columnName, std::string typeText, bool isKeyColumn,
                     int32_t declaredLength)
    : name(std::move(columnName)),
      type(std::move(typeText)),
      key(isKeyColumn),
      length(declaredLength) {}

namespace {

// Makes room for one more cell. A long column (a replayed save file) grows
// fourfold rather than twofold: every growth moves all cells, and a buffer
// this large is mapped page by page as it is written, so the unused tail
// costs no resident memory while the cells moved and the pages touched shrink.
void makeRoomForOne(std::vector<std::string>& values) {
    if (values.size() == values.capacity() && values.size() >= 4096) {
        values.reserve(values.size() * 4);
    }
}

}  // namespace

void Attribute::addCell(const std::string& cell) {
    makeRoomForOne(values);
    values.push_back(cell);
}

void Attribute::addCell(std::string&& cell) {
    makeRoomForOne(values);
    values.push_back(std::move(cell));
}

void Attribute::removeCell(int32_t i) {
    values.erase(values.begin() + i);
}

void Attribute::clearAllValues() {
    values.clear();
}

std::string Attribute::operator[](int32_t i) const {
    return values[static_cast<size_t>(i)];
}

std::string Attribute::getTypeLabel() const {
    if (type == "VARCHAR") {
        return type + "(" + std::to_string(length) + ")";
    }
    return type;
}

void Attribute::display(std::ostream& out) const {
    out << "-------------\n" << name << '\n' << getTypeLabel() << "\n\n";
    for (const std::string& cell : values) {
        out << cell << '\n';
    }
    out << "-------------\n";
}
