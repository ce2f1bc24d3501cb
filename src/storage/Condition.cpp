/*
 * Keeps the rows whose cell in one named column matches a value byte for byte, through rowsWhere.
 */
#include "storage/Condition.h"

#include <utility>
#include <vector>

#include "storage/RowBlocks.h"

std::optional<Relation> equality(std::string_view attributeName, std::string_view value,
                                 const Relation& table, const StopRequest* stop) {
    const Attribute* test = table.getAttributeByName(attributeName);
    if (test == nullptr) {
        return std::nullopt;
    }
    // The pointer's distance from the vector's start is the column's position in each row.
    const auto tested = static_cast<size_t>(test - table.viewAttributes().data());
    return rowsWhere(
        table, [&](std::span<const std::string_view> row) { return row[tested] == value; }, stop);
}
