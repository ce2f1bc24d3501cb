// The conditions of WHERE and ON, read by the query's reader (QueryReader.h):
//
//   cond  := conj { OR conj }
//   conj  := neg { AND neg }
//   neg   := NOT neg | "(" cond ")" | operand op operand | operand operand op
//   op    := = | != | <> | < | <= | > | >=
#include <string_view>
#include <vector>

#include "queries/QueryReader.h"

namespace queryreading {

namespace {

// Each text names what the reader accepts at one spot and goes into the refusal made there, so it
// has to change together with the code at that spot.
constexpr std::string_view wantsConditionOperand = "a column, a quoted value, a number, NOT or (";
constexpr std::string_view wantsSecondOperand = "a column, a quoted value or a number";
constexpr std::string_view wantsOperatorOrOperand = "an operator (= != <> < <= > >=) or an operand";
constexpr std::string_view wantsOperator = "an operator: = != <> < <= > >=";
constexpr std::string_view wantsConnective = "AND, OR or )";

// The comparison operators, as typed.
constexpr struct {
    std::string_view text;
    CompareOp op;
} operators[] = {
    {"=", CompareOp::equal},           {"!=", CompareOp::notEqual},
    {"<>", CompareOp::notEqual},       {"<", CompareOp::less},
    {"<=", CompareOp::lessOrEqual},    {">", CompareOp::greater},
    {">=", CompareOp::greaterOrEqual},
};

// Compares whole tokens, so "<=" is not mistaken for "<" and the order of the table does not
// matter. The pointer leads into the constant table and stays valid; null means the token is no
// operator.
const CompareOp* findOperator(std::string_view token) {
    for (const auto& each : operators) {
        if (each.text == token) {
            return &each.op;
        }
    }
    return nullptr;
}

}  // namespace

// operand refuses these words, so a gap is noticed where it stands: in "a = AND b", AND is not
// taken for a column.
bool QueryReader::isConditionWord(std::string_view token) {
    return token == word::openParen || token == word::closeParen || token == word::conditionAnd ||
           token == word::conditionOr || token == word::conditionNot ||
           findOperator(token) != nullptr;
}

// Starts behind the opening parenthesis, which the caller must already have passed: a "(" still at
// pos would be read as a nested group.
bool QueryReader::conditionGroup(size_t& root) {
    if (!disjunction(root)) {
        return false;
    }
    return closeCondition();
}

bool QueryReader::closeCondition() {
    if (atEnd()) {
        return ranOutInCondition(ConditionNext::afterComparison, wantsConnective);
    }
    if (!is(word::closeParen)) {
        return fail(Failure::Kind::syntax, badGroup, wantsConnective);
    }
    ++pos;
    return true;
}

// A node is added after the parts it refers to and names them by index. Resolver::resolve relies
// on this order.
size_t QueryReader::addNode(ConditionNode node) {
    out.query.conditions.push_back(node);
    return out.query.conditions.size() - 1;
}

// Groups from the left: in an empty list, "a = 1 OR b = 2 OR c = 3" gives compares 0 and 1, either
// 2 over (0, 1), compare 3, and either 4 over (2, 3). Reading each side through conjunction makes
// AND bind tighter.
bool QueryReader::disjunction(size_t& node) {
    if (!conjunction(node)) {
        return false;
    }
    while (is(word::conditionOr)) {
        const size_t at = lineIndex();
        ++pos;
        size_t right = 0;
        if (!conjunction(right)) {
            return false;
        }
        // The old node is read as the left part before the new index replaces it. CompareOp::equal
        // only fills the field, as the resolver reads op for compare nodes alone.
        node = addNode({ConditionNode::Kind::either, CompareOp::equal, node, right, at});
    }
    return true;
}

bool QueryReader::conjunction(size_t& node) {
    if (!negation(node)) {
        return false;
    }
    while (is(word::conditionAnd)) {
        const size_t at = lineIndex();
        ++pos;
        size_t right = 0;
        if (!negation(right)) {
            return false;
        }
        node = addNode({ConditionNode::Kind::both, CompareOp::equal, node, right, at});
    }
    return true;
}

bool QueryReader::negation(size_t& node) {
    // A run of NOT is collected in a loop, so its length adds no call depth.
    std::vector<size_t> nots;
    while (is(word::conditionNot)) {
        nots.push_back(lineIndex());
        ++pos;
    }
    if (atEnd()) {
        return ranOutInCondition(ConditionNext::operand, wantsConditionOperand);
    }
    if (is(word::openParen)) {
        // Each nested group recurses through disjunction, and this limit bounds that. The depth is
        // given back after the closing parenthesis, so groups side by side do not add up.
        if (depth == maxQueryDepth) {
            return fail(Failure::Kind::tooDeep, tooDeep, {});
        }
        ++depth;
        ++pos;
        if (!disjunction(node) || !closeCondition()) {
            return false;
        }
        --depth;
    } else if (!comparison(node)) {
        return false;
    }
    // Goes backwards so that the NOT nearest the operand wraps it first; each node keeps the
    // position of its own NOT.
    for (size_t i = nots.size(); i-- > 0;) {
        node = addNode({ConditionNode::Kind::negate, CompareOp::equal, node, 0, nots[i]});
    }
    return true;
}

bool QueryReader::operand(ConditionNext next, std::string_view expected, size_t& name) {
    if (atEnd()) {
        return ranOutInCondition(next, expected);
    }
    if (isConditionWord(tokens[pos])) {
        return fail(Failure::Kind::syntax, badGroup, expected);
    }
    addName(tokens[pos], lineIndex());
    name = out.query.names.size() - 1;
    ++pos;
    return true;
}

bool QueryReader::comparison(size_t& node) {
    size_t left = 0;
    if (!operand(ConditionNext::operand, wantsConditionOperand, left)) {
        return false;
    }
    if (atEnd()) {
        return ranOutInCondition(ConditionNext::afterOperand, wantsOperatorOrOperand);
    }
    // Both forms give the node the operator's position: here it is the token after the left
    // operand, in the postfix form the third.
    const size_t at = lineIndex();
    if (const CompareOp* op = findOperator(tokens[pos])) {
        ++pos;
        size_t right = 0;
        if (!operand(ConditionNext::secondOperand, wantsSecondOperand, right)) {
            return false;
        }
        node = addNode({ConditionNode::Kind::compare, *op, left, right, at});
        return true;
    }
    // Postfix form: operands keep their written order, so "a b <" means a < b, just as "a < b"
    // does.
    size_t right = 0;
    if (!operand(ConditionNext::afterOperand, wantsOperatorOrOperand, right)) {
        return false;
    }
    if (atEnd()) {
        return ranOutInCondition(ConditionNext::operatorOnly, wantsOperator);
    }
    const CompareOp* op = findOperator(tokens[pos]);
    if (op == nullptr) {
        return fail(Failure::Kind::notEquals, notEquals, wantsOperator);
    }
    node = addNode({ConditionNode::Kind::compare, *op, left, right, lineIndex()});
    ++pos;
    return true;
}

}  // namespace queryreading
