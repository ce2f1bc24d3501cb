/*
 * Translates one condition's parsed nodes into a RowCondition, in a single pass from its first
 * node to its root. A compare node has its two names looked up as columns, texts or numbers; the
 * other kinds join or negate results already made. The first operand that cannot be resolved ends
 * the pass with a failure and leaves the root unset, so a caller must look at failure before using
 * the condition. Notes and column names gathered up to then stay in the result.
 */
#include "queries/QueryConditions.h"

#include <string>
#include <string_view>
#include <utility>

#include "display/Messages.h"
#include "storage/Comparison.h"
#include "storage/SaveLines.h"
#include "storage/Values.h"

namespace {

// Ends in a line feed already, so refusal adds none.
constexpr std::string_view ambiguousMessage = "FAILURE TO QUERY: the column name is ambiguous.\n";

// Lives for one resolve call: it holds references to the query, table, origins and result, which
// must all outlast it.
class Resolver {
  public:
    Resolver(const ParsedQuery& parsed, const Relation& term, const ColumnOrigins& from,
             ResolvedCondition& into)
        : query(parsed), table(term), origins(from), out(into) {}

    // The nodes from `first` to `root` stand children first, so one walk in
    // order resolves each after its parts; nothing recurses.
    void resolve(size_t first, size_t root) {
        // Maps a parsed node to its index in the RowCondition, shifted by first: with nodes 3 to 5
        // there are three entries, and node 4 is at made[1]. It needs first <= root and children
        // within that range.
        std::vector<uint32_t> made(root + 1 - first, 0);
        const auto madeOf = [&](size_t node) { return made[node - first]; };
        for (size_t i = first; i <= root; ++i) {
            const ConditionNode& node = query.conditions[i];
            switch (node.kind) {
                case ConditionNode::Kind::compare: {
                    std::optional<RowOperand> left = operand(node.first);
                    // The right side is looked up only when the left was resolved, so a failure
                    // already stored is not overwritten by a second one.
                    std::optional<RowOperand> right = left ? operand(node.second) : std::nullopt;
                    if (!right) {
                        return;
                    }
                    // Either side may hold the quoted number, hence two calls with the roles
                    // swapped. They must come before the operands are moved into compare.
                    noteQuotedNumber(*left, node.second, *right);
                    noteQuotedNumber(*right, node.first, *left);
                    made[i - first] =
                        out.condition.compare(std::move(*left), node.op, std::move(*right));
                    break;
                }
                case ConditionNode::Kind::both:
                case ConditionNode::Kind::either: {
                    const auto kind = node.kind == ConditionNode::Kind::both
                                          ? RowCondition::Node::Kind::both
                                          : RowCondition::Node::Kind::either;
                    made[i - first] =
                        out.condition.combine(kind, madeOf(node.first), madeOf(node.second));
                    break;
                }
                case ConditionNode::Kind::negate:
                    made[i - first] = out.condition.negate(madeOf(node.first));
                    break;
            }
        }
        // Reached only when every node was resolved.
        out.condition.setRoot(madeOf(root));
    }

  private:
    Failure refusal(Failure::Kind kind, std::string_view message, size_t token) const {
        Failure why;
        why.kind = kind;
        why.message = message;
        // The test for empty comes first because back() on an empty string is undefined.
        if (why.message.empty() || why.message.back() != '\n') {
            why.message += '\n';
        }
        why.token = token;
        return why;
    }

    // The order of the tests decides what a token means. '7' in quotes is text even beside a
    // column named 7, while a bare 7 is that column if there is one and otherwise the number.
    // Nothing is returned exactly when out.failure has been set.
    std::optional<RowOperand> operand(size_t name) {
        const std::string_view text = query.names[name];
        const size_t token = query.nameTokens[name];
        RowOperand operand;
        if (isStringValue(text)) {
            operand.value = cellText(text);
            return operand;
        }
        const std::vector<size_t> columns = columnsNamed(table, origins, text);
        if (columns.size() == 1) {
            operand.isColumn = true;
            operand.column = columns.front();
            operand.numeric = isNumericType(table.viewAttributes()[columns.front()].getType());
            // Records the index of the name in the query, not of the column, so a column used in
            // two operands is recorded twice.
            out.columnNames.push_back(name);
            return operand;
        }
        if (columns.size() > 1) {
            // The hint lists the qualified names of just the matching columns, since the bare name
            // would not tell them apart.
            Failure why = refusal(Failure::Kind::ambiguousColumn, ambiguousMessage, token);
            for (const size_t c : columns) {
                why.term().columns.push_back(qualifiedName(table, origins, c));
            }
            out.failure = std::move(why);
            return std::nullopt;
        }
        // An integer past 64 bits is a value too; like such a cell, it then
        // compares as text.
        if (isWrittenAsNumber(text)) {
            operand.value = text;
            operand.numeric = true;
            return operand;
        }
        Failure why = refusal(Failure::Kind::noSuchColumn,
                              messageFor(AlgebraFailure::noSuchAttribute), token);
        why.term().columns = table.getAttributeNames();
        why.expected = "a column, or a text value in quotes";
        out.failure = std::move(why);
        return std::nullopt;
    }

    // A quoted number (name `valueName`, resolved as `value`) compared with
    // a numeric column `other` compares as text: a person is told.
    void noteQuotedNumber(const RowOperand& other, size_t valueName, const RowOperand& value) {
        if (other.isColumn && other.numeric && !value.isColumn && !value.numeric &&
            isNumber(value.value)) {
            Failure note;
            note.kind = Failure::Kind::quotedNumber;
            note.token = query.nameTokens[valueName];
            note.term().columns = {table.viewAttributes()[other.column].getName()};
            out.notes.push_back(std::move(note));
        }
    }

    const ParsedQuery& query;
    const Relation& table;
    const ColumnOrigins& origins;
    ResolvedCondition& out;
};

}  // namespace

// Both ends of the node range are inclusive: step.condition is the root itself, and it stands
// last.
ResolvedCondition resolveCondition(const ParsedQuery& query, const QueryStep& step,
                                   const Relation& table, const ColumnOrigins& origins) {
    ResolvedCondition resolved;
    Resolver(query, table, origins, resolved).resolve(step.conditionFirst, step.condition);
    return resolved;
}
