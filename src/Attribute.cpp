#include "Attribute.h"

#include <iostream>
#include <utility>

Attribute::Attribute(std::string name, std::string type, bool key)
    : Attribute(std::move(name), std::move(type), key, 20) {}

Attribute::Attribute(std::string name, std::string type, bool key, int32_t length)
    : name(std::move(name)), type(std::move(type)), key(key), length(length) {}

void Attribute::addCell(std::string cell) {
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

void Attribute::display() const {
    std::ostream& out = std::cout;
    out << "-------------\n" << name << '\n' << getTypeLabel() << "\n\n";
    for (const std::string& cell : values) {
        out << cell << '\n';
    }
    out << "-------------\n";
}
