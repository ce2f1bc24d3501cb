#include "storage/Condition.h"

#include <utility>
#include <vector>

Relation equality(const std::string& attributeName, const std::string& value, Relation table,
                  std::ostream& out) {
    const Attribute* test = table.getAttributeByName(attributeName, out);
    const std::vector<Attribute>& input = table.viewAttributes();
    std::vector<Attribute> columns = table.getEmptyAttributes();
    const int32_t rows = test ? test->getSize() : 0;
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
