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
    const auto tested = static_cast<size_t>(test - table.viewAttributes().data());
    std::vector<Attribute> columns = table.getEmptyAttributes();
    // The rows are read in order, without any column's index of cell ends,
    // twice: first for the size of each result column, which is then made
    // whole at once, so that the result takes no more memory than its cells.
    const auto filter = [&](const auto& matching) {
        RowBlocks blocks(table);
        StopPoll poll(stop);
        while (blocks.next()) {
            if (poll.stoppedAt(blocks.first())) {
                return false;
            }
            for (size_t r = 0; r < blocks.size(); ++r) {
                const std::span<const std::string_view> row = blocks.row(r);
                if (row[tested] == value) {
                    matching(row);
                }
            }
        }
        return true;
    };
    size_t matches = 0;
    std::vector<size_t> bytes(columns.size(), 0);
    const bool counted = filter([&](std::span<const std::string_view> row) {
        ++matches;
        for (size_t k = 0; k < row.size(); ++k) {
            bytes[k] += row[k].size();
        }
    });
    for (size_t k = 0; k < columns.size() && counted; ++k) {
        columns[k].reserve(matches, bytes[k]);
    }
    if (!counted || !filter([&](std::span<const std::string_view> row) {
            for (size_t k = 0; k < row.size(); ++k) {
                columns[k].addCell(row[k]);
            }
        })) {
        return Relation("TEMP", table.getEmptyAttributes());
    }
    return Relation("TEMP", std::move(columns));
}
