#include "storage/Condition.h"

#include <utility>
#include <vector>

std::optional<Relation> equality(std::string_view attributeName, std::string_view value,
                                 const Relation& table) {
    const Attribute* test = table.getAttributeByName(attributeName);
    if (test == nullptr) {
        return std::nullopt;
    }
    const std::vector<Attribute>& input = table.viewAttributes();
    std::vector<Attribute> columns = table.getEmptyAttributes();
    const int32_t rows = test->cellCount();
    for (int32_t j = 0; j < rows; ++j) {
        if (test->cellAt(j) != value) {
            continue;
        }
        for (size_t k = 0; k < input.size(); ++k) {
            columns[k].addCell(input[k].cellAt(j));
        }
    }
    return Relation("TEMP", std::move(columns));
}
