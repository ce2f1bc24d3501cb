#include "storage/RowCondition.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "storage/Comparison.h"
#include "storage/RowBlocks.h"

bool satisfies(CompareOp op, int order) {
    switch (op) {
        case CompareOp::equal:
            return order == 0;
        case CompareOp::notEqual:
            return order != 0;
        case CompareOp::less:
            return order < 0;
        case CompareOp::lessOrEqual:
            return order <= 0;
        case CompareOp::greater:
            return order > 0;
        case CompareOp::greaterOrEqual:
            break;
    }
    return order >= 0;
}

CompareOp mirrored(CompareOp op) {
    switch (op) {
        case CompareOp::less:
            return CompareOp::greater;
        case CompareOp::lessOrEqual:
            return CompareOp::greaterOrEqual;
        case CompareOp::greater:
            return CompareOp::less;
        case CompareOp::greaterOrEqual:
            return CompareOp::lessOrEqual;
        default:
            return op;
    }
}

uint32_t RowCondition::add(Node node) {
    nodes.push_back(std::move(node));
    top = static_cast<uint32_t>(nodes.size() - 1);
    return top;
}

uint32_t RowCondition::compare(RowOperand left, CompareOp op, RowOperand right) {
    Node node;
    node.kind = Node::Kind::compare;
    node.op = op;
    node.left = std::move(left);
    node.right = std::move(right);
    return add(std::move(node));
}

uint32_t RowCondition::combine(Node::Kind kind, uint32_t first, uint32_t second) {
    if (nodes[first].kind == kind) {
        nodes[first].parts.push_back(second);
        top = first;
        return first;
    }
    Node node;
    node.kind = kind;
    node.parts = {first, second};
    return add(std::move(node));
}

uint32_t RowCondition::negate(uint32_t inner) {
    if (nodes[inner].kind == Node::Kind::negate) {
        top = nodes[inner].parts.front();
        return top;
    }
    Node node;
    node.kind = Node::Kind::negate;
    node.parts = {inner};
    return add(std::move(node));
}

bool RowCondition::holdsAt(uint32_t at, std::span<const std::string_view> row) const {
    const Node& node = nodes[at];
    switch (node.kind) {
        case Node::Kind::compare: {
            const std::string_view a =
                node.left.isColumn ? row[node.left.column] : std::string_view(node.left.value);
            const std::string_view b =
                node.right.isColumn ? row[node.right.column] : std::string_view(node.right.value);
            return satisfies(node.op, compareValues(a, node.left.numeric, b, node.right.numeric));
        }
        case Node::Kind::both:
            return std::all_of(node.parts.begin(), node.parts.end(),
                               [&](uint32_t part) { return holdsAt(part, row); });
        case Node::Kind::either:
            return std::any_of(node.parts.begin(), node.parts.end(),
                               [&](uint32_t part) { return holdsAt(part, row); });
        case Node::Kind::negate:
            break;
    }
    return !holdsAt(node.parts.front(), row);
}

Relation filterRows(const Relation& table, const RowCondition& condition, const StopRequest* stop) {
    assert(!condition.empty());
    // The rows are read twice, in order: first to test each and note the
    // size of the result, which is then made whole at once, so that it
    // takes no more memory than its cells (a column grown by doubling holds
    // the old and the new room while it copies); then to copy the rows that
    // held, without testing them again.
    std::vector<Attribute> columns = table.getEmptyAttributes();
    const auto rows = static_cast<size_t>(table.getRowCount());
    std::vector<uint64_t> held((rows + 63) / 64, 0);
    size_t matches = 0;
    std::vector<size_t> bytes(columns.size(), 0);
    RowBlocks tested(table);
    while (tested.next()) {
        if ((tested.first() & 4095) == 0 && stopAsked(stop)) {
            return Relation("TEMP", table.getEmptyAttributes());
        }
        for (size_t r = 0; r < tested.size(); ++r) {
            const std::span<const std::string_view> row = tested.row(r);
            if (condition.holds(row)) {
                const auto at = static_cast<size_t>(tested.first()) + r;
                held[at / 64] |= uint64_t{1} << (at % 64);
                ++matches;
                for (size_t k = 0; k < row.size(); ++k) {
                    bytes[k] += row[k].size();
                }
            }
        }
    }
    for (size_t k = 0; k < columns.size(); ++k) {
        columns[k].reserve(matches, bytes[k]);
    }
    RowBlocks copied(table);
    while (matches > 0 && copied.next()) {
        for (size_t r = 0; r < copied.size(); ++r) {
            const auto at = static_cast<size_t>(copied.first()) + r;
            if ((held[at / 64] >> (at % 64) & 1) != 0) {
                const std::span<const std::string_view> row = copied.row(r);
                for (size_t k = 0; k < row.size(); ++k) {
                    columns[k].addCell(row[k]);
                }
            }
        }
    }
    return Relation("TEMP", std::move(columns));
}
