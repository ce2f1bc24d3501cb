// QueryParser: reads the words of a query, the tokens after QUERY, as the
// dispatcher, completion and the hints all see them:
//
//   query := expr [ INTO name ]
//   expr  := term { ( UNION | MINUS | INTERSECT | TIMES ) term
//                 | JOIN term [ ON "(" cond ")" ] }          left to right
//   term  := ( name | "(" expr ")" ) [ AS alias ] { suffix }
//   suffix:= WHERE "(" cond ")"
//          | COLUMNS "(" column { [ "," ] column } ")"
//          | RENAME "(" name { [ "," ] name } ")"
//          | DISTINCT
//          | ORDER | FIRST | GROUP and their groups (see QueryGroups)
//   cond  := conj { OR conj }
//   conj  := neg { AND neg }
//   neg   := NOT neg | "(" cond ")" | operand op operand | operand operand op
//   op    := = | != | <> | < | <= | > | >=
//
// A suffix binds to the term on its left, tighter than the binary words;
// one after a JOIN's ON group applies to the join. A table's name is any
// token but the query words (see queryWords), AS, ON, INTO, "(" and ")". An
// operand is any other token; what it is (a column, a quoted text, a
// number) is known only once the term's columns are, when the query runs.
// The words are those of the grammar table (Grammar.h).
//
// The query is read into a program: its steps in the order they apply, a
// binary word after both of its terms, so that it is evaluated with a stack
// and nothing recurses but the reading of parentheses, which nest at most
// maxQueryDepth deep. A query that ends early says what may stand where it
// ended, for completion. Prints nothing; the parsed query's names are views
// into the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "language/Grammar.h"
#include "language/Outcome.h"
#include "language/TokenList.h"
#include "queries/QueryGroups.h"
#include "storage/RowCondition.h"

//! How deep parentheses may nest in a query.
inline constexpr size_t maxQueryDepth = 100;

//! One step of a query's program.
struct QueryStep {
    QueryOp op;
    static constexpr size_t noCondition = SIZE_MAX;
    size_t token;      //!< the index in the line of the table's name, or of the query word
    size_t first = 0;  //!< where the step's names start in ParsedQuery::names
    size_t count = 0;  //!< how many names: a table's name; an alias; a list
    //! WHERE, and JOIN with ON: the root of its condition in ParsedQuery::conditions.
    size_t condition = noCondition;
    //! Its first node: a condition's nodes stand together, children first.
    size_t conditionFirst = 0;
    //! A suffix of the right operand of a binary word: the index in the line
    //! of that word, and of the first token of its left operand; 0 otherwise.
    size_t binaryToken = 0;
    size_t leftFrom = 0;
};

//! One node of a condition as it was read.
struct ConditionNode {
    enum class Kind : uint8_t { compare, both, either, negate };
    Kind kind = Kind::compare;
    CompareOp op = CompareOp::equal;  //!< compare
    //! compare: the operands, as indices into ParsedQuery::names; both,
    //! either, negate: nodes read before this one (negate: `first` alone).
    size_t first = 0;
    size_t second = 0;
    size_t token = 0;  //!< the index in the line of the operator, AND, OR or NOT
};

//! A query read whole: plain data.
struct ParsedQuery {
    std::vector<QueryStep> steps;           //!< in the order they apply
    std::vector<std::string_view> names;    //!< the steps' names (a WHERE value as its cell)
    std::vector<size_t> nameTokens;         //!< the index in the line of each name
    std::vector<ConditionNode> conditions;  //!< every condition's nodes, children first
    bool hasInto = false;
    std::string_view into;  //!< the new table's name, after INTO
    size_t intoToken = 0;   //!< its index in the line

    //! The names of step `step`.
    std::span<const std::string_view> namesOf(const QueryStep& step) const {
        return std::span<const std::string_view>(names).subspan(step.first, step.count);
    }
};

//! What may stand where the tokens read ended.
enum class QueryNext : uint8_t {
    operand,      //!< a table's name or "("
    afterTerm,    //!< a query word; ")" inside parentheses; INTO or the end at the top
    group,        //!< the "(" of a suffix's group
    inGroup,      //!< the next token of a suffix's group
    inCondition,  //!< the next token of a condition: see QueryParse::conditionNext
    intoName,     //!< the new table's name
    end,          //!< the end of the statement
};

//! What may stand next inside a condition.
enum class ConditionNext : uint8_t {
    operand,          //!< an operand, NOT or "("
    afterOperand,     //!< an operator, or the second operand of the form a b op
    operatorOnly,     //!< the operator after two operands
    secondOperand,    //!< the operand after an operator
    afterComparison,  //!< AND, OR, or the ")" that closes a group
};

struct QueryParse {
    ParsedQuery query;  //!< what was read; the steps so far when it failed or ran out
    //! Why the query is not whole: the message, the token of the line where
    //! it stopped and what was wanted there; nullopt for a whole query.
    std::optional<Failure> failure;
    //! The failure is that the tokens ended, at `next`; a whole query that
    //! reaches the end has `next` set too, with ranOut false.
    bool ranOut = false;
    bool reachedEnd = false;  //!< the tokens were read to the end: `next` tells what may come
    QueryNext next = QueryNext::operand;
    bool inParentheses = false;                            //!< afterTerm: INTO may not stand there
    bool afterJoin = false;                                //!< afterTerm: ON may stand there
    bool afterName = false;                                //!< afterTerm: AS may stand there
    ConditionNext conditionNext = ConditionNext::operand;  //!< inCondition
    //! group, inGroup and inCondition: whose group (JOIN's for ON's)
    const QueryWord* groupWord = nullptr;
    size_t groupAt = 0;                        //!< inGroup: the group's tokens read after "("
    GroupPlace groupPlace = GroupPlace::item;  //!< inGroup of ORDER, FIRST or GROUP: where
};

//! Reads tokens [first, end) of `tokens` (indices among the tokens not
//! dropped) as a query. For a statement, `end` is the index of its closing
//! ";"; for completion, the number of tokens typed. The failures, each a
//! line of its own: "Syntax error! 1" (a table's name or "(" missing, or
//! INTO's or AS's name), "Syntax error! 2" (a "(" not closed, a ")"
//! closing none), "Syntax error! 3" (a suffix's group malformed, an operand
//! missing), "Syntax error! 4" (no operator where a comparison wants one),
//! "Syntax error! 5" (a token that no query word explains after a term or
//! INTO's name; kind outsideOrder for ASC or DESC there), and "FAILURE TO QUERY: parentheses nest
//! more than 100 deep.", which counts a condition's parentheses too.
QueryParse parseQuery(const TokenList& tokens, size_t first, size_t end);
