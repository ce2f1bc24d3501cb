/*
 * Resolves typed names to column positions and builds qualified names back from them, pairing a
 * table's columns with a parallel list of origins by position, so both must have the same length
 * and order.
 */
#include "queries/QueryColumns.h"

#include <algorithm>

ColumnOrigins originsFrom(const Relation& table, std::string_view name) {
    // The origins hold views, so the characters behind `name` must outlive them.
    return ColumnOrigins(static_cast<size_t>(table.columnCount()), ColumnOrigin{name});
}

std::vector<size_t> columnsNamed(const Relation& table, const ColumnOrigins& origins,
                                 std::string_view name) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    std::vector<size_t> found;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].getName() == name) {
            found.push_back(c);
        }
    }
    // An exact match ends the search here, so a column itself named "A.x" hides column x of table
    // A.
    if (!found.empty()) {
        return found;
    }
    // T.col, trying each dot in turn: a table's name may hold one too.
    for (size_t dot = name.find('.'); dot != std::string_view::npos;
         dot = name.find('.', dot + 1)) {
        // For "a.b.c" this tries b.c from a, then c from a.b; the first split with a match wins.
        const std::string_view from = name.substr(0, dot);
        const std::string_view bare = name.substr(dot + 1);
        for (size_t c = 0; c < columns.size(); ++c) {
            const ColumnOrigin& origin = origins[c];
            if (columns[c].getName() == bare &&
                std::find(origin.begin(), origin.end(), from) != origin.end()) {
                found.push_back(c);
            }
        }
        if (!found.empty()) {
            return found;
        }
    }
    return found;
}

std::string qualifiedName(const Relation& table, const ColumnOrigins& origins, size_t column) {
    const std::string& name = table.viewAttributes()[column].getName();
    if (origins[column].empty()) {
        return name;
    }
    std::string text(origins[column].front());
    text += '.';
    text += name;
    return text;
}

std::vector<std::string> qualifiedNames(const Relation& table, const ColumnOrigins& origins) {
    std::vector<std::string> names;
    // Counts by origins, so an extra entry would index past the table's columns.
    for (size_t c = 0; c < origins.size(); ++c) {
        names.push_back(qualifiedName(table, origins, c));
    }
    return names;
}
