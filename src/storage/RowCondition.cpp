/*
 * Decides whether a row meets a condition, kept as a tree in one vector whose nodes name their
 * parts by index. compare, combine and negate build it from the leaves up, each leaving top at the
 * node it returns. holdsAt walks down from a node to its comparisons, and filterRows applies the
 * condition to a whole table.
 */
#include "storage/RowCondition.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "storage/Comparison.h"
#include "storage/RowBlocks.h"

// Only the sign of `order` counts, so -5 and -1 both mean less.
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

// Gives the operator to use once the two sides are swapped: 3 < x becomes x > 3. Equality and
// inequality stay as they are.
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
    // An index stays right when the vector grows and moves its nodes; a pointer would not.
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
    // A chain of one kind stays flat: joining c to a node of a and b gives one node with three
    // parts. This changes `first` in place, so whatever already refers to it gains the part too.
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
    // Two negations cancel, so the node under the inner one is given back and none is added.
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
            // Stops at the first part that fails, in the order they were combined.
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
    return rowsWhere(
        table, [&](std::span<const std::string_view> row) { return condition.holds(row); }, stop);
}
