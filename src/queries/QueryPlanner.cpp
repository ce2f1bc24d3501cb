/*
 * Works out how two relations are to be joined, without reading their rows. planConditionJoin()
 * sorts the parts of an ON condition into key pairs, a filter for either side and a remainder;
 * planNaturalJoin() pairs columns by name instead, and naturalJoinOrigins() uses its plan to tell
 * which tables each result column belongs to. In a condition the right relation's columns are
 * numbered after the left's, so the left's column count is the border between the sides.
 */
#include "queries/QueryPlanner.h"

#include <algorithm>
#include <utility>

#include "storage/Comparison.h"
#include "storage/SaveLines.h"

namespace {

using Node = RowCondition::Node;

// The smallest and largest column positions the node at `at` reads.
struct ColumnSpan {
    // While this is false, lowest and highest mean nothing.
    bool any = false;
    size_t lowest = 0;
    size_t highest = 0;
    void add(size_t column) {
        lowest = any ? std::min(lowest, column) : column;
        highest = any ? std::max(highest, column) : column;
        any = true;
    }
};

// Adds to `span` rather than resetting it, so one span gathers a whole subtree. Comparing two
// constants leaves it untouched.
void spanOf(const RowCondition& condition, uint32_t at, ColumnSpan& span) {
    const Node& node = condition.viewNodes()[at];
    if (node.kind == Node::Kind::compare) {
        for (const RowOperand* side : {&node.left, &node.right}) {
            if (side->isColumn) {
                span.add(side->column);
            }
        }
        return;
    }
    for (const uint32_t part : node.parts) {
        spanOf(condition, part, span);
    }
}

// Copies the node at `at` and its parts into `to`, each column position
// less `shift`; gives the copy's number.
uint32_t copyInto(const RowCondition& from, uint32_t at, size_t shift, RowCondition& to) {
    Node node = from.viewNodes()[at];
    for (RowOperand* side : {&node.left, &node.right}) {
        if (side->isColumn) {
            // Every column read must be at `shift` or above, since the unsigned position would
            // wrap below zero.
            side->column -= shift;
        }
    }
    for (uint32_t& part : node.parts) {
        // A node's number in `from` means nothing in `to`, so each part is replaced by its copy's
        // number. The parts are added before the node that refers to them.
        part = copyInto(from, part, shift, to);
    }
    return to.add(std::move(node));
}

// Adds the part at `at` of `from` to the conjunction `to` builds.
void andInto(std::optional<RowCondition>& to, const RowCondition& from, uint32_t at, size_t shift) {
    if (!to) {
        to.emplace();
        to->setRoot(copyInto(from, at, shift, *to));
        return;
    }
    // Both numbers refer to nodes of `to`, as combine() needs; the new root then covers all the
    // parts added so far.
    const uint32_t before = to->root();
    const uint32_t copy = copyInto(from, at, shift, *to);
    to->setRoot(to->combine(Node::Kind::both, before, copy));
}

}  // namespace

JoinPlan planConditionJoin(const RowCondition& condition, const Relation& left,
                           const ColumnOrigins& leftOrigins, const Relation& right,
                           const ColumnOrigins& rightOrigins) {
    JoinPlan plan;
    const auto width = static_cast<size_t>(left.columnCount());
    const Node& root = condition.viewNodes()[condition.root()];
    std::vector<uint32_t> parts;
    // Only a conjunction at the root can be split, because each of its parts must hold by itself.
    // "a = b OR c = 1" stays one part and is placed by all the columns it reads.
    if (root.kind == Node::Kind::both) {
        parts = root.parts;
    } else {
        parts.push_back(condition.root());
    }
    std::optional<RowCondition> rest;
    for (const uint32_t part : parts) {
        const Node& node = condition.viewNodes()[part];
        ColumnSpan span;
        spanOf(condition, part, span);
        // A key needs one column from each side. With width 3, columns 1 and 4 qualify, but 0 and
        // 2 both lie on the left and make a filter.
        const bool acrossEquality =
            node.kind == Node::Kind::compare && node.op == CompareOp::equal && node.left.isColumn &&
            node.right.isColumn && span.lowest < width && span.highest >= width;
        if (acrossEquality) {
            // The equality may be written either way round, but a key lists the left column first.
            const bool leftFirst = node.left.column < width;
            const RowOperand& onLeft = leftFirst ? node.left : node.right;
            const RowOperand& onRight = leftFirst ? node.right : node.left;
            // The right position is made relative to its own relation: 4 with width 3 becomes 1.
            // The key is numeric only if both columns are.
            plan.pairing.keys.push_back(
                {onLeft.column, onRight.column - width, onLeft.numeric && onRight.numeric});
            plan.keyNames.push_back(qualifiedName(left, leftOrigins, onLeft.column) + " = " +
                                    qualifiedName(right, rightOrigins, onRight.column - width));
        } else if (!span.any || span.highest < width) {
            // A part that reads no column comes here too: it has the same result for every row, so
            // testing it on one side is enough.
            andInto(plan.leftFilter, condition, part, 0);
        } else if (span.lowest >= width) {
            // This filter sees rows of the right relation alone, so its positions are shifted down
            // by `width`.
            andInto(plan.rightFilter, condition, part, width);
        } else {
            // Reads both sides without being a key, such as column 1 < column 4, so it keeps the
            // joined numbering.
            andInto(rest, condition, part, 0);
        }
    }
    if (rest) {
        plan.pairing.rest = std::move(*rest);
    }
    return plan;
}

JoinPlan planNaturalJoin(const Relation& left, const Relation& right) {
    JoinPlan plan;
    const std::vector<Attribute>& leftColumns = left.viewAttributes();
    const std::vector<Attribute>& rightColumns = right.viewAttributes();
    // Right columns with no namesake on the left; a shared column appears once in the result, in
    // its left place.
    std::vector<size_t> kept;
    for (size_t r = 0; r < rightColumns.size(); ++r) {
        const std::string& name = rightColumns[r].getName();
        const auto sameName = [&](const Attribute& column) { return column.getName() == name; };
        // If the left has the name more than once, its first column is the key.
        const auto onLeft = std::find_if(leftColumns.begin(), leftColumns.end(), sameName);
        if (onLeft == leftColumns.end()) {
            kept.push_back(r);
            continue;
        }
        // Only the first column of the name on the right is a key.
        if (std::find_if(rightColumns.begin(),
                         rightColumns.begin() + static_cast<std::ptrdiff_t>(r),
                         sameName) != rightColumns.begin() + static_cast<std::ptrdiff_t>(r)) {
            // A repeat is neither key nor kept: with id on the left and id, id, x on the right,
            // the key is (0, 0) and only 2 is kept.
            continue;
        }
        const auto l = static_cast<size_t>(onLeft - leftColumns.begin());
        plan.pairing.keys.push_back(
            {l, r, isNumericType(onLeft->getType()) && isNumericType(rightColumns[r].getType())});
        plan.keyNames.push_back(name);
    }
    // Set even when empty, which means that no right column is kept. naturalJoinOrigins()
    // dereferences it, so it needs a plan made here; planConditionJoin() does not set it.
    plan.pairing.rightKept = std::move(kept);
    return plan;
}

ColumnOrigins naturalJoinOrigins(const JoinPlan& plan, const ColumnOrigins& left,
                                 const ColumnOrigins& right) {
    // Starting from the left's list keeps left positions valid as indices into the result.
    ColumnOrigins origins = left;
    for (const JoinPairing::Key& key : plan.pairing.keys) {
        for (const std::string_view table : right[key.right]) {
            ColumnOrigin& shared = origins[key.left];
            // A key column belongs to the tables of both sides; one already listed is not added
            // twice.
            if (std::find(shared.begin(), shared.end(), table) == shared.end()) {
                shared.push_back(table);
            }
        }
    }
    // Appended in the order of rightKept, after all the left columns.
    for (const size_t r : *plan.pairing.rightKept) {
        origins.push_back(right[r]);
    }
    return origins;
}
