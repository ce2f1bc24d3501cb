// QueryReader: the reader of a query's tokens that parseQuery runs (see
// QueryParser for the grammar), shared by the units that define it: the
// expression, its terms and groups (QueryParser.cpp), and its conditions
// (QueryConditionParser.cpp). Internal to the statement layer. Prints
// nothing.
#pragma once

#include <cstddef>
#include <string_view>

#include "statements/Grammar.h"
#include "statements/Outcome.h"
#include "statements/QueryParser.h"
#include "statements/TokenList.h"
#include "storage/RowCondition.h"

namespace queryreader {

inline constexpr std::string_view missingOperand = "Syntax error! 1";
inline constexpr std::string_view unbalanced = "Syntax error! 2";
inline constexpr std::string_view badGroup = "Syntax error! 3";
inline constexpr std::string_view notEquals = "Syntax error! 4";
inline constexpr std::string_view strayToken = "Syntax error! 5";
inline constexpr std::string_view tooDeep =
    "FAILURE TO QUERY: parentheses nest more than 100 deep.";

inline constexpr std::string_view wantsOperand = "a table name or (";
inline constexpr std::string_view wantsNewName = "the new table's name";
inline constexpr std::string_view wantsColumn = "a column name";
inline constexpr std::string_view wantsNewColumn = "a new column name";
inline constexpr std::string_view wantsAnotherName = "a name, , or )";
inline constexpr std::string_view wantsAlias = "a name for the term's table";
inline constexpr std::string_view wantsConditionOperand =
    "a column, a quoted value, a number, NOT or (";
inline constexpr std::string_view wantsSecondOperand = "a column, a quoted value or a number";
inline constexpr std::string_view wantsOperatorOrOperand =
    "an operator (= != <> < <= > >=) or an operand";
inline constexpr std::string_view wantsOperator = "an operator: = != <> < <= > >=";
inline constexpr std::string_view wantsConnective = "AND, OR or )";

//! The comparison operator `token` is, or nullptr.
const CompareOp* findOperator(std::string_view token);

class Parser {
  public:
    Parser(const TokenList& list, size_t from, size_t to, QueryParse& into)
        : tokens(list), pos(from), end(to), out(into) {}
    void parse();

  private:
    bool atEnd() const { return pos >= end; }
    bool is(std::string_view text) const { return !atEnd() && tokens.is(pos, text); }
    size_t lineIndex() const { return tokens.dropped() + pos; }
    // A token that cannot name a table: it has a meaning of its own here.
    bool isReserved(std::string_view token) const;
    // A token that cannot be a condition's operand.
    static bool isConditionWord(std::string_view token);
    void reached(QueryNext next);
    // The tokens ended inside a condition, where `next` was wanted.
    bool ranOutInCondition(ConditionNext next, std::string_view expected);
    bool fail(Failure::Kind kind, std::string_view message, std::string_view expected);
    // The tokens ended where `next` was wanted.
    bool ranOut(QueryNext next, std::string_view message, std::string_view expected);
    void addName(std::string_view name, size_t token);
    void emit(QueryOp op, size_t token, size_t names);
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

}  // namespace queryreader
