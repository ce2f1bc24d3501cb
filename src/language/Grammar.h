// Grammar: the statement table. For each statement: its keyword, whether
// the dispatcher prints what the handler left of its argument list, its form
// (what may follow each word) and its usage line. Which handler runs it is
// bound above the handlers (StatementHandlers.h), so that the table names
// none and the hints and the queries read it too.
//
// The dispatcher runs the handler of the statement whose keyword begins a
// line; completion walks a statement's form to find what may come next; a
// failure names the word of the form that was expected. The words of a
// query expression are a table of their own here, which the query's parser,
// completion, the hints and HELP read. The words of the
// language after the keywords are spelled here once (INTO, VALUES, FROM, ...)
// and used by the handlers, completion and the hints alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "language/TokenList.h"
#include "storage/Keywords.h"
#include "storage/SaveLines.h"

//! The words that follow a statement keyword.
namespace word {

// TABLE, PRIMARY, KEY, INTO, VALUES, FROM and the punctuation are defined
// beside the keywords (storage/Keywords.h), as a save file's lines are
// written in them too.
inline constexpr std::string_view relation = "RELATION";
inline constexpr std::string_view set = "SET";
inline constexpr std::string_view where = "WHERE";
inline constexpr std::string_view equals = "=";
inline constexpr std::string_view unite = "UNION";
inline constexpr std::string_view minus = "MINUS";
inline constexpr std::string_view times = "TIMES";
inline constexpr std::string_view intersect = "INTERSECT";
inline constexpr std::string_view join = "JOIN";
inline constexpr std::string_view on = "ON";
inline constexpr std::string_view as = "AS";
inline constexpr std::string_view conditionAnd = "AND";
inline constexpr std::string_view conditionOr = "OR";
inline constexpr std::string_view conditionNot = "NOT";
inline constexpr std::string_view columns = "COLUMNS";
inline constexpr std::string_view rename = "RENAME";
inline constexpr std::string_view distinct = "DISTINCT";
inline constexpr std::string_view order = "ORDER";
inline constexpr std::string_view first = "FIRST";
inline constexpr std::string_view group = "GROUP";
inline constexpr std::string_view ascending = "ASC";
inline constexpr std::string_view descending = "DESC";
inline constexpr std::string_view all = "*";

}  // namespace word

//! One place of a statement's form.
struct FormItem {
    enum class Kind : uint8_t {
        word,         //!< `text` stands here, exactly
        table,        //!< the name of a table in the catalog
        newTable,     //!< the name of a table to be made
        saveName,     //!< NAME, for the file NAME.txt
        definitions,  //!< column definitions, each a name and a type, up to ")"
        clause,       //!< an optional clause that `text` begins; the items up to the
                      //!< next clause belong to it
        columns,      //!< from here to ";", names of the statement's table's columns
                      //!< may stand anywhere (conditions, assignments)
        values,       //!< one value per column of the table, "," between
        anything,     //!< tokens the statement reads without a rule here
        expression,   //!< a query expression, read by parseQuery, and what follows it
    };
    Kind kind;
    std::string_view text = {};  //!< the word, or the clause's first word
    bool offered = true;         //!< completion offers the word (words and clauses)
};

struct Statement {
    std::string_view keyword;
    bool printsRest = false;         //!< the dispatcher prints the tokens the handler left
    std::span<const FormItem> form;  //!< what follows the keyword, up to ";"
    std::string_view usage;          //!< the statement's form as a person types it
    bool changesNothing = false;     //!< read and checked, but changes no table
    //! Runs only when a person types the lines (Session::interactive()); to
    //! a script the keyword begins no statement.
    bool typedOnly = false;
};

//! What one step of a query does: read a stored table, or what one of the
//! query words does. The query's words and the steps of its program share it.
enum class QueryOp : uint8_t {
    table,      //!< a stored table, read by its name (no word stands for it)
    alias,      //!< AS alias: the term's columns come from the table of that name
    unite,      //!< UNION: the engine's union
    minus,      //!< MINUS: the rows of the left found nowhere in the right
    intersect,  //!< INTERSECT: the rows of the left found in the right
    times,      //!< TIMES: the engine's cross product
    join,       //!< JOIN [ ON ( condition ) ]: the natural join, or the rows of the
                //!< product for which the condition holds
    where,      //!< WHERE ( condition ): the rows for which it holds
    columns,    //!< COLUMNS ( column , ... ): the projection
    rename,     //!< RENAME ( name , ... ): a new name for every column
    distinct,   //!< DISTINCT: each row once
    order,      //!< ORDER ( column [ ASC | DESC ] , ... ): the rows sorted
    first,      //!< FIRST ( n ): the first n rows
    group,      //!< GROUP ( item , ... ): a row per group, with aggregates
};

//! A word of a query expression. A binary word joins the term before it to
//! the term after it, left to right; any other word binds to the term
//! before it, tighter than the binary words, and is followed by its group
//! in parentheses.
struct QueryWord {
    std::string_view text;
    QueryOp op;                   //!< any but QueryOp::table
    std::string_view group = {};  //!< the group that follows a suffix, as a person types it
    bool binary() const {
        return op == QueryOp::unite || op == QueryOp::minus || op == QueryOp::intersect ||
               op == QueryOp::times || op == QueryOp::join;
    }
    //! True for a suffix followed by a group in parentheses.
    bool takesGroup() const { return !binary() && op != QueryOp::distinct; }
    //! True for a suffix whose group QueryGroups reads: ORDER, FIRST, GROUP.
    bool shapesRows() const {
        return op == QueryOp::order || op == QueryOp::first || op == QueryOp::group;
    }
    //! True when the group names columns of the term before it.
    bool namesColumns() const { return op == QueryOp::where || op == QueryOp::columns; }
};

//! Every word of a query expression: the binary words, then the suffixes.
std::span<const QueryWord> queryWords();
//! The query word `token` is, or nullptr.
const QueryWord* findQueryWord(std::string_view token);

//! Every statement, in the order the dispatcher tests them.
std::span<const Statement> statements();
//! The statement that `keyword` begins, or nullptr.
const Statement* findStatement(std::string_view keyword);

//! The index in `tokens` of a statement keyword that follows a ";" other than
//! the last token: a second statement on the line. tokens.size() when there
//! is none.
size_t secondStatementIn(const TokenList& tokens);

//! True when `token` is `word` in any mix of upper and lower case (ASCII).
bool sameWordAnyCase(std::string_view token, std::string_view word);

//! A function of GROUP's items.
struct GroupFunction {
    std::string_view text;
    bool takesAll;  //!< COUNT ( * ) counts rows
};
//! COUNT, SUM, MIN, MAX and AVG, in that order.
std::span<const GroupFunction> groupFunctions();
//! The function `token` names, or nullptr.
const GroupFunction* findGroupFunction(std::string_view token);

//! What a failure says was expected where a column's name belongs (in a
//! definition, a query's group), as its hint shows it.
inline constexpr std::string_view wantsColumnName = "a column name";

//! The column type words completion offers in a definition.
inline constexpr std::string_view typeWords[] = {"CHAR(", integerTypeText, "VARCHAR("};
