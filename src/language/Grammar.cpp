/*
 * Holds the language's vocabulary as constant tables: the statements with their forms and usage
 * lines, the words of a query with their operations, and the group functions. Callers get a whole
 * table as a span, or one entry looked up by its token. The tables are constants with static
 * storage, so the spans and pointers handed out stay valid for the whole run. The lookups compare
 * exactly, case included; sameWordAnyCase() ignores case, and none of them uses it.
 */
#include "language/Grammar.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

using Kind = FormItem::Kind;

// Each form begins after the statement's keyword, which stands in the table below. The arrays lie
// at namespace scope because that constexpr table refers to them, and a constant may refer only to
// objects with static storage.
constexpr FormItem createForm[] = {
    {Kind::word, word::table},      {Kind::newTable},
    {Kind::word, word::openParen},  {Kind::definitions},
    {Kind::clause, word::primary},  {Kind::word, word::key},
    {Kind::word, word::openParen},  {Kind::anything},
    {Kind::word, word::closeParen}, {Kind::word, word::end},
};
constexpr FormItem insertForm[] = {
    {Kind::word, word::into},       {Kind::table},
    {Kind::word, word::values},     {Kind::word, word::from},
    {Kind::word, word::openParen},  {Kind::values},
    {Kind::word, word::closeParen}, {Kind::word, word::end},
};
constexpr FormItem deleteForm[] = {
    {Kind::word, word::from},
    {Kind::table},
    {.kind = Kind::clause, .text = word::where, .offered = false},
    {Kind::columns},
    {Kind::word, word::end},
};
constexpr FormItem updateForm[] = {
    {Kind::table},
    {Kind::word, word::set},
    {Kind::columns},
    {Kind::word, word::end},
};
// Shared by SHOW and CLOSE, so a change here alters both; the next form is likewise shared by OPEN
// and SAVE.
constexpr FormItem tableForm[] = {{Kind::table}, {Kind::word, word::end}};
constexpr FormItem saveNameForm[] = {{Kind::saveName}, {Kind::word, word::end}};
constexpr FormItem endForm[] = {{Kind::word, word::end}};
constexpr FormItem letForm[] = {
    {Kind::newTable},
    {Kind::clause, word::equals, false},
    {Kind::expression},
    {Kind::word, word::end},
};
constexpr FormItem queryForm[] = {
    {Kind::expression},
    {Kind::clause, word::into},
    {Kind::newTable},
    {Kind::word, word::end},
};
constexpr FormItem explainForm[] = {
    {Kind::expression},
    {Kind::word, word::end},
};

// In the order the dispatcher tests them, which StatementHandlers.h binds
// to their handlers in the same order.
constexpr Statement table[] = {
    {.keyword = keyword::insert,
     .printsRest = true,
     .form = insertForm,
     .usage = "INSERT INTO table VALUES FROM ( 1 , \"text\" ) ;"},
    {.keyword = keyword::create,
     .printsRest = true,
     .form = createForm,
     .usage = "CREATE TABLE table ( id INTEGER , name VARCHAR(20) ) PRIMARY KEY ( id ) ;"},
    {.keyword = keyword::remove,
     .printsRest = true,
     .form = deleteForm,
     .usage = "DELETE FROM table WHERE ( column value = ) ;",
     .changesNothing = true},
    {.keyword = keyword::update,
     .printsRest = true,
     .form = updateForm,
     .usage = "UPDATE table SET ( column = value ) WHERE ( column value = ) ;",
     .changesNothing = true},
    {.keyword = keyword::show, .form = tableForm, .usage = "SHOW table ;"},
    {.keyword = keyword::exit, .form = endForm, .usage = "EXIT ;"},
    {.keyword = keyword::open, .form = saveNameForm, .usage = "OPEN name ;"},
    {.keyword = keyword::save, .form = saveNameForm, .usage = "SAVE name ;"},
    {.keyword = keyword::close, .form = tableForm, .usage = "CLOSE table ;"},
    {.keyword = keyword::query,
     .form = queryForm,
     .usage = "QUERY query [ INTO table ] ;  (shows the rows; INTO keeps them)",
     .typedOnly = true},
    {.keyword = keyword::explain,
     .form = explainForm,
     .usage = "EXPLAIN query ;  (how the query runs: its operations as a tree)",
     .typedOnly = true},
    {.keyword = keyword::let,
     .form = letForm,
     .usage = "LET name = query ;  (names the query for the session; LET name ; forgets it)",
     .typedOnly = true},
};

constexpr QueryWord queryWordTable[] = {
    {.text = word::unite, .op = QueryOp::unite},
    {.text = word::minus, .op = QueryOp::minus},
    {.text = word::intersect, .op = QueryOp::intersect},
    {.text = word::times, .op = QueryOp::times},
    {.text = word::join, .op = QueryOp::join, .group = "[ ON ( condition ) ]"},
    {.text = word::where, .op = QueryOp::where, .group = "( condition )"},
    {.text = word::columns, .op = QueryOp::columns, .group = "( column , ... )"},
    {.text = word::rename, .op = QueryOp::rename, .group = "( name , ... )"},
    {.text = word::distinct, .op = QueryOp::distinct},
    {.text = word::order, .op = QueryOp::order, .group = "( column [ ASC | DESC ] , ... )"},
    {.text = word::first, .op = QueryOp::first, .group = "( n )"},
    {.text = word::group,
     .op = QueryOp::group,
     .group = "( column , FUNC ( column ) [ AS name ] , ... )"},
};

constexpr GroupFunction groupFunctionTable[] = {
    {.text = "COUNT", .takesAll = true}, {.text = "SUM", .takesAll = false},
    {.text = "MIN", .takesAll = false},  {.text = "MAX", .takesAll = false},
    {.text = "AVG", .takesAll = false},
};

}  // namespace

std::span<const Statement> statements() {
    return table;
}

const Statement* findStatement(std::string_view keyword) {
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const Statement& s) { return s.keyword == keyword; });
    // The end iterator must not be dereferenced, so it is tested first; &*found then points into
    // the table itself, not at a copy.
    return found == std::end(table) ? nullptr : &*found;
}

// Gives the index of a statement keyword that directly follows an end word, or tokens.size() when
// there is none. In SHOW a ; SHOW b ; the end word at index 2 is followed by SHOW, so the result
// is 3. A keyword elsewhere, as in SHOW SAVE ; does not count.
size_t secondStatementIn(const TokenList& tokens) {
    // The keyword needs one more token behind it: SHOW a ; EXIT has 4 tokens, so index 2 is not
    // tried and the result is 4. Adding to i, rather than subtracting from size(), keeps an empty
    // list from wrapping round.
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (tokens.is(i, word::end) && findStatement(tokens[i + 1]) != nullptr) {
            return i + 1;
        }
    }
    return tokens.size();
}

// With both ends given, std::equal answers false for words of different lengths: count matches
// COUNT, but SUM does not match SUMS.
bool sameWordAnyCase(std::string_view token, std::string_view word) {
    return std::equal(token.begin(), token.end(), word.begin(), word.end(), [](char a, char b) {
        // toupper() is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the casts.
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    });
}

std::span<const QueryWord> queryWords() {
    return queryWordTable;
}

const QueryWord* findQueryWord(std::string_view token) {
    const auto found = std::find_if(std::begin(queryWordTable), std::end(queryWordTable),
                                    [&](const QueryWord& w) { return w.text == token; });
    return found == std::end(queryWordTable) ? nullptr : &*found;
}

std::span<const GroupFunction> groupFunctions() {
    return groupFunctionTable;
}

// The token must be spelled as in the table: COUNT is found, count gives nullptr.
const GroupFunction* findGroupFunction(std::string_view token) {
    const auto found = std::find_if(std::begin(groupFunctionTable), std::end(groupFunctionTable),
                                    [&](const GroupFunction& f) { return f.text == token; });
    return found == std::end(groupFunctionTable) ? nullptr : &*found;
}
