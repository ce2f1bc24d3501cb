#include "statements/QueryParser.h"

#include <string>
#include <utility>

#include "statements/QueryReader.h"

namespace queryreader {

namespace {

// The query words, listed as a person reads them: "UNION, MINUS, ..., WHERE".
std::string listedWords() {
    std::string text;
    for (const QueryWord& word : queryWords()) {
        text += text.empty() ? "" : ", ";
        text += word.text;
    }
    return text;
}

// What may follow a term: the query words, then ")" inside parentheses, or
// INTO and the end at the top.
std::string_view afterTermWords(bool inParentheses) {
    static const std::string inside = listedWords() + " or )";
    static const std::string top = listedWords() + ", INTO or ;";
    return inParentheses ? inside : top;
}

}  // namespace

void Parser::parse() {
    if (!expression()) {
        return;
    }
    if (atEnd()) {
        reached(QueryNext::afterTerm);
        return;
    }
    if (is(word::closeParen)) {
        fail(Failure::Kind::unbalanced, unbalanced, afterTermWords(false));
        return;
    }
    if (!is(word::into)) {
        fail(Failure::Kind::syntax, strayToken, afterTermWords(false));
        return;
    }
    ++pos;
    if (atEnd()) {
        ranOut(QueryNext::intoName, missingOperand, wantsNewName);
        return;
    }
    out.query.hasInto = true;
    out.query.intoToken = lineIndex();
    out.query.into = tokens[pos++];
    if (!atEnd()) {
        fail(Failure::Kind::syntax, strayToken, word::end);
        return;
    }
    reached(QueryNext::end);
}

// A token that cannot name a table: it has a meaning of its own here.
bool Parser::isReserved(std::string_view token) const {
    return findQueryWord(token) != nullptr || token == word::into || token == word::openParen ||
           token == word::closeParen || token == word::as || token == word::on;
}

void Parser::reached(QueryNext next) {
    out.reachedEnd = true;
    out.next = next;
    out.inParentheses = depth > 0;
}

bool Parser::fail(Failure::Kind kind, std::string_view message, std::string_view expected) {
    Failure why;
    why.kind = kind;
    why.message.reserve(message.size() + 1);
    why.message += message;
    why.message += '\n';
    why.token = lineIndex();
    why.expected = expected;
    out.failure = std::move(why);
    return false;
}

// The tokens ended where `next` was wanted.
bool Parser::ranOut(QueryNext next, std::string_view message, std::string_view expected) {
    reached(next);
    out.ranOut = true;
    return fail(Failure::Kind::syntax, message, expected);
}

void Parser::addName(std::string_view name, size_t token) {
    out.query.names.push_back(name);
    out.query.nameTokens.push_back(token);
}

void Parser::emit(QueryOp op, size_t token, size_t names) {
    out.query.steps.push_back(QueryStep{op, token, out.query.names.size() - names, names});
}

// term { binary term }, each binary step after its right term.
bool Parser::expression() {
    const size_t start = lineIndex();
    if (!term()) {
        return false;
    }
    while (!atEnd()) {
        const QueryWord* word = findQueryWord(tokens[pos]);
        if (word == nullptr || !word->binary()) {
            return true;  // what follows is the caller's
        }
        const size_t at = lineIndex();
        ++pos;
        if (!term(at, start)) {
            return false;
        }
        if (word->op != QueryOp::join) {
            emit(word->op, at, 0);
            continue;
        }
        if (!joined(*word, at)) {
            return false;
        }
    }
    reached(QueryNext::afterTerm);
    out.afterJoin = lastWasJoin;
    out.afterName = lastWasName;
    return true;
}

// A JOIN after its right term: ON and its condition, if they follow,
// then the suffixes that apply to the join.
bool Parser::joined(const QueryWord& join, size_t at) {
    lastWasJoin = true;
    size_t condition = QueryStep::noCondition;
    size_t first = 0;
    if (is(word::on)) {
        lastWasJoin = false;
        ++pos;
        out.groupWord = &join;
        if (atEnd()) {
            return ranOut(QueryNext::group, badGroup, word::openParen);
        }
        if (!is(word::openParen)) {
            return fail(Failure::Kind::syntax, badGroup, word::openParen);
        }
        ++pos;
        first = out.query.conditions.size();
        if (!conditionGroup(condition)) {
            return false;
        }
        out.groupWord = nullptr;
    }
    emit(QueryOp::join, at, 0);
    out.query.steps.back().condition = condition;
    out.query.steps.back().conditionFirst = first;
    return suffixes();
}

// A term; the right operand of the binary word at `binaryAt`, whose left
// operand starts at `leftFrom`, when `binaryAt` is not 0.
bool Parser::term(size_t binaryAt, size_t leftFrom) {
    if (atEnd()) {
        return ranOut(QueryNext::operand, missingOperand, wantsOperand);
    }
    if (is(word::openParen)) {
        if (!parenthesized()) {
            return false;
        }
    } else if (isReserved(tokens[pos])) {
        return fail(Failure::Kind::syntax, missingOperand, wantsOperand);
    } else {
        addName(tokens[pos], lineIndex());
        emit(QueryOp::table, lineIndex(), 1);
        ++pos;
    }
    lastWasJoin = false;
    lastWasName = true;
    if (is(word::as)) {
        const size_t at = lineIndex();
        ++pos;
        if (atEnd()) {
            return ranOut(QueryNext::operand, missingOperand, wantsAlias);
        }
        if (isReserved(tokens[pos])) {
            return fail(Failure::Kind::syntax, missingOperand, wantsAlias);
        }
        addName(tokens[pos], lineIndex());
        emit(QueryOp::alias, at, 1);
        ++pos;
        lastWasName = false;
    }
    return suffixes(binaryAt, leftFrom);
}

// The suffixes that follow a term, up to a token that is none; see term.
bool Parser::suffixes(size_t binaryAt, size_t leftFrom) {
    while (!atEnd()) {
        const QueryWord* word = findQueryWord(tokens[pos]);
        if (word == nullptr || word->binary()) {
            return true;
        }
        lastWasJoin = false;
        lastWasName = false;
        if (!group(*word)) {
            return false;
        }
        out.query.steps.back().binaryToken = binaryAt;
        out.query.steps.back().leftFrom = leftFrom;
    }
    return true;
}

bool Parser::parenthesized() {
    if (depth == maxQueryDepth) {
        return fail(Failure::Kind::tooDeep, tooDeep, {});
    }
    ++depth;
    ++pos;
    if (!expression()) {
        return false;
    }
    if (atEnd()) {
        return ranOut(QueryNext::afterTerm, unbalanced, word::closeParen);
    }
    if (!is(word::closeParen)) {
        // INTO or the like inside parentheses: the ")" is missing.
        return fail(Failure::Kind::syntax, is(word::into) ? unbalanced : strayToken,
                    is(word::into) ? word::closeParen : afterTermWords(true));
    }
    ++pos;
    --depth;
    return true;
}

// A suffix's word and its group, from the word at the front.
bool Parser::group(const QueryWord& word) {
    const size_t at = lineIndex();
    ++pos;
    if (atEnd()) {
        out.groupWord = &word;
        return ranOut(QueryNext::group, badGroup, word::openParen);
    }
    if (!is(word::openParen)) {
        return fail(Failure::Kind::syntax, badGroup, word::openParen);
    }
    ++pos;
    out.groupWord = &word;
    if (word.op == QueryOp::where) {
        size_t condition = QueryStep::noCondition;
        const size_t first = out.query.conditions.size();
        if (!conditionGroup(condition)) {
            return false;
        }
        out.groupWord = nullptr;
        emit(QueryOp::where, at, 0);
        out.query.steps.back().condition = condition;
        out.query.steps.back().conditionFirst = first;
        return true;
    }
    if (!nameList(word)) {
        return false;
    }
    out.groupWord = nullptr;
    emit(word.op, at, out.groupAt);
    out.groupAt = 0;
    return true;
}

// Names up to ")", at least one, each but the first after an optional ",".
bool Parser::nameList(const QueryWord& word) {
    const std::string_view wantsName = word.op == QueryOp::rename ? wantsNewColumn : wantsColumn;
    size_t count = 0;
    bool afterComma = false;
    for (;;) {
        out.groupAt = count;
        const std::string_view expected = count == 0 || afterComma ? wantsName : wantsAnotherName;
        if (atEnd()) {
            return ranOut(QueryNext::inGroup, badGroup, expected);
        }
        if (is(word::closeParen)) {
            if (count == 0 || afterComma) {
                return fail(Failure::Kind::syntax, badGroup, wantsName);
            }
            ++pos;
            return true;
        }
        if (is(word::comma)) {
            if (count == 0 || afterComma) {
                return fail(Failure::Kind::syntax, badGroup, wantsName);
            }
            afterComma = true;
            ++pos;
            continue;
        }
        afterComma = false;
        addName(tokens[pos], lineIndex());
        ++pos;
        ++count;
        out.groupAt = count;
    }
}

}  // namespace queryreader

using queryreader::Parser;

QueryParse parseQuery(const TokenList& tokens, size_t first, size_t end) {
    QueryParse parsed;
    Parser(tokens, first, end, parsed).parse();
    return parsed;
}
