// QueryReader: the reader of a query's tokens behind parseQuery
// (QueryParser.h), shared by the two units that read its parts:
// QueryParser.cpp the expression, its terms, words and groups, and
// QueryConditionReader.cpp the conditions of WHERE and ON. Only those two
// include it.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "language/Grammar.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "queries/QueryParser.h"

namespace queryreading {

// The messages a query that cannot be read fails with.
inline constexpr std::string_view missingOperand = "Syntax error! 1";
inline constexpr std::string_view unbalanced = "Syntax error! 2";
inline constexpr std::string_view badGroup = "Syntax error! 3";
inline constexpr std::string_view notEquals = "Syntax error! 4";
inline constexpr std::string_view strayToken = "Syntax error! 5";
inline constexpr std::string_view tooDeep =
    "FAILURE TO QUERY: parentheses nest more than 100 deep.";

//! Reads tokens [from, to) of a line into a QueryParse: see parseQuery.
class QueryReader {
  public:
    QueryReader(const TokenList& list, size_t from, size_t to, QueryParse& into)
        : tokens(list), pos(from), end(to), out(into) {}

    void parse();

  private:
    bool atEnd() const { return pos >= end; }
    bool is(std::string_view text) const { return !atEnd() && tokens.is(pos, text); }
    size_t lineIndex() const { return tokens.dropped() + pos; }

    // A token that cannot name a table: it has a meaning of its own here.
    bool isReserved(std::string_view token) const {
        return findQueryWord(token) != nullptr || token == word::into || token == word::openParen ||
               token == word::closeParen || token == word::as || token == word::on;
    }

    // A token that cannot be a condition's operand.
    static bool isConditionWord(std::string_view token);

    void reached(QueryNext next) {
        out.reachedEnd = true;
        out.next = next;
        out.inParentheses = depth > 0;
    }

    // The tokens ended inside a condition, where `next` was wanted.
    bool ranOutInCondition(ConditionNext next, std::string_view expected) {
        out.conditionNext = next;
        return ranOut(QueryNext::inCondition, badGroup, expected);
    }

    bool fail(Failure::Kind kind, std::string_view message, std::string_view expected) {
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
    bool ranOut(QueryNext next, std::string_view message, std::string_view expected) {
        reached(next);
        out.ranOut = true;
        return fail(Failure::Kind::syntax, message, expected);
    }

    void addName(std::string_view name, size_t token) {
        out.query.names.push_back(name);
        out.query.nameTokens.push_back(token);
    }

    void emit(QueryOp op, size_t token, size_t names) {
        out.query.steps.push_back(QueryStep{op, token, out.query.names.size() - names, names});
    }

    // term { binary term }, each binary step after its right term.
    bool expression();

    // A JOIN after its right term: ON and its condition, if they follow,
    // then the suffixes that apply to the join.
    bool joined(const QueryWord& join, size_t at);

    // A term; the right operand of the binary word at `binaryAt`, whose left
    // operand starts at `leftFrom`, when `binaryAt` is not 0.
    bool term(size_t binaryAt = 0, size_t leftFrom = 0);

    // The suffixes that follow a term, up to a token that is none; see term.
    bool suffixes(size_t binaryAt = 0, size_t leftFrom = 0);

    bool parenthesized();

    // A suffix's word and its group, from the word at the front.
    bool group(const QueryWord& word);

    // A condition's group, after its "(", and the step `op` at `at` that
    // holds it (WHERE, or JOIN with ON).
    bool conditionStep(QueryOp op, size_t at);

    // ORDER's, FIRST's or GROUP's group, read by its own reader.
    bool shapingGroup(const QueryWord& word, size_t at);

    // A condition and the ")" that closes its group, after the "(".
    bool conditionGroup(size_t& root);

    // The ")" after a condition, or what is wrong where it belongs.
    bool closeCondition();

    size_t addNode(ConditionNode node);

    // conj { OR conj }
    bool disjunction(size_t& node);

    // neg { AND neg }
    bool conjunction(size_t& node);

    // NOT neg | ( cond ) | a comparison; NOTs in a row are read in a loop.
    bool negation(size_t& node);

    // An operand that stands at the front, or what is wrong there.
    bool operand(ConditionNext next, std::string_view expected, size_t& name);

    // operand op operand, or operand operand op.
    bool comparison(size_t& node);

    // Names up to ")", at least one, each but the first after an optional ",".
    bool nameList(const QueryWord& word);

    const TokenList& tokens;
    size_t pos;
    size_t end;
    QueryParse& out;
    size_t depth = 0;
    bool lastWasJoin = false;  //!< the last term read is a JOIN's right one, without ON
    bool lastWasName = false;  //!< the last term read is a name or ( ... ), without suffixes
};

}  // namespace queryreading
