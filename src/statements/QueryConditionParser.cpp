// The conditions of a query's WHERE and ON groups, read by the query's
// reader (see QueryReader): comparisons in either order, NOT, AND, OR and
// parentheses, read into nodes children first, NOTs and chains of AND and
// OR in loops, so that only parentheses recurse.
#include <vector>

#include "statements/QueryReader.h"

namespace queryreader {

namespace {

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

}  // namespace

const CompareOp* findOperator(std::string_view token) {
    for (const auto& each : operators) {
        if (each.text == token) {
            return &each.op;
        }
    }
    return nullptr;
}

// A token that cannot be a condition's operand.
bool Parser::isConditionWord(std::string_view token) {
    return token == word::openParen || token == word::closeParen || token == word::conditionAnd ||
           token == word::conditionOr || token == word::conditionNot ||
           findOperator(token) != nullptr;
}

// The tokens ended inside a condition, where `next` was wanted.
bool Parser::ranOutInCondition(ConditionNext next, std::string_view expected) {
    out.conditionNext = next;
    return ranOut(QueryNext::inCondition, badGroup, expected);
}

// A condition and the ")" that closes its group, after the "(".
bool Parser::conditionGroup(size_t& root) {
    if (!disjunction(root)) {
        return false;
    }
    return closeCondition();
}

// The ")" after a condition, or what is wrong where it belongs.
bool Parser::closeCondition() {
    if (atEnd()) {
        return ranOutInCondition(ConditionNext::afterComparison, wantsConnective);
    }
    if (!is(word::closeParen)) {
        return fail(Failure::Kind::syntax, badGroup, wantsConnective);
    }
    ++pos;
    return true;
}

size_t Parser::addNode(ConditionNode node) {
    out.query.conditions.push_back(node);
    return out.query.conditions.size() - 1;
}

// conj { OR conj }
bool Parser::disjunction(size_t& node) {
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
        node = addNode({ConditionNode::Kind::either, CompareOp::equal, node, right, at});
    }
    return true;
}

// neg { AND neg }
bool Parser::conjunction(size_t& node) {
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

// NOT neg | ( cond ) | a comparison; NOTs in a row are read in a loop.
bool Parser::negation(size_t& node) {
    std::vector<size_t> nots;
    while (is(word::conditionNot)) {
        nots.push_back(lineIndex());
        ++pos;
    }
    if (atEnd()) {
        return ranOutInCondition(ConditionNext::operand, wantsConditionOperand);
    }
    if (is(word::openParen)) {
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
    for (size_t i = nots.size(); i-- > 0;) {
        node = addNode({ConditionNode::Kind::negate, CompareOp::equal, node, 0, nots[i]});
    }
    return true;
}

// An operand that stands at the front, or what is wrong there.
bool Parser::operand(ConditionNext next, std::string_view expected, size_t& name) {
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

// operand op operand, or operand operand op.
bool Parser::comparison(size_t& node) {
    size_t left = 0;
    if (!operand(ConditionNext::operand, wantsConditionOperand, left)) {
        return false;
    }
    if (atEnd()) {
        return ranOutInCondition(ConditionNext::afterOperand, wantsOperatorOrOperand);
    }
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

}  // namespace queryreader
