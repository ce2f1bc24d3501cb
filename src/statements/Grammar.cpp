/*
 * Keeps the statements and the words of a query as constant tables, so that the dispatcher, HELP
 * and the hints read the same lists. A statement's entry ties its keyword to its form, the items
 * that follow the keyword, and to the usage line that HELP prints. The lookups scan a table in
 * order, match a word in its exact case and hand out pointers or spans into it, which stay valid
 * for the whole run.
 */
#include "statements/Grammar.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "statements/CatalogStatements.h"
#include "statements/CreateStatement.h"
#include "statements/QueryStatement.h"
#include "statements/RowStatements.h"

namespace {

using Kind = FormItem::Kind;

constexpr FormItem createForm[] = {
    {Kind::word, word::table},     {Kind::newTable},
    {Kind::word, word::open},      {Kind::definitions},
    {Kind::clause, word::primary}, {Kind::word, word::key},
    {Kind::word, word::open},      {Kind::anything},
    {Kind::word, word::close},     {Kind::word, word::end},
};
constexpr FormItem insertForm[] = {
    {Kind::word, word::into}, {Kind::table},  {Kind::word, word::values}, {Kind::word, word::from},
    {Kind::word, word::open}, {Kind::values}, {Kind::word, word::close},  {Kind::word, word::end},
};
constexpr FormItem deleteForm[] = {
    {Kind::word, word::from}, {Kind::table},           {Kind::clause, word::where, false},
    {Kind::columns},          {Kind::word, word::end},
};
constexpr FormItem updateForm[] = {
    {Kind::table},
    {Kind::word, word::set},
    {Kind::columns},
    {Kind::word, word::end},
};
// Shared by SHOW and CLOSE, so a change here alters both; OPEN and SAVE share saveNameForm in the
// same way.
constexpr FormItem tableForm[] = {{Kind::table}, {Kind::word, word::end}};
constexpr FormItem saveNameForm[] = {{Kind::saveName}, {Kind::word, word::end}};
constexpr FormItem endForm[] = {{Kind::word, word::end}};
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

// In the order the dispatcher tests them.
constexpr Statement table[] = {
    {keyword::insert, insertCMD, true, insertForm,
     "INSERT INTO table VALUES FROM ( 1 , \"text\" ) ;"},
    {keyword::create, createCMD, true, createForm,
     "CREATE TABLE table ( id INTEGER , name VARCHAR(20) ) PRIMARY KEY ( id ) ;"},
    {keyword::remove, deleteCMD, true, deleteForm, "DELETE FROM table WHERE ( column value = ) ;",
     true},
    {keyword::update, updateCMD, true, updateForm,
     "UPDATE table SET ( column = value ) WHERE ( column value = ) ;", true},
    {keyword::show, showCMD, false, tableForm, "SHOW table ;"},
    {keyword::exit, exitCMD, false, endForm, "EXIT ;"},
    {keyword::open, openCMD, false, saveNameForm, "OPEN name ;"},
    {keyword::save, saveCMD, false, saveNameForm, "SAVE name ;"},
    {keyword::close, closeCMD, false, tableForm, "CLOSE table ;"},
    {keyword::query, queryCMD, false, queryForm,
     "QUERY query [ INTO table ] ;  (shows the rows; INTO keeps them)", false, true},
    {keyword::explain, explainCMD, false, explainForm,
     "EXPLAIN query ;  (how the query runs: its operations as a tree)", false, true},
};

using Op = QueryWord::Op;
// writeHelp prints these words in table order and turns the last comma and blank among the binary
// ones into "or", so the group text of the last binary word must not hold a comma followed by a
// blank.
constexpr QueryWord queryWordTable[] = {
    {word::unite, Op::unite, {}},
    {word::minus, Op::minus, {}},
    {word::intersect, Op::intersect, {}},
    {word::times, Op::times, {}},
    {word::join, Op::join, "[ ON ( condition ) ]"},
    {word::where, Op::where, "( condition )"},
    {word::columns, Op::columns, "( column , ... )"},
    {word::rename, Op::rename, "( name , ... )"},
};

}  // namespace

// The dispatcher uses a position in this span as its index into statementBindings, so an entry
// added, removed or moved in the table needs the same change there.
std::span<const Statement> statements() {
    return table;
}

const Statement* findStatement(std::string_view keyword) {
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const Statement& s) { return s.keyword == keyword; });
    return found == std::end(table) ? nullptr : &*found;
}

size_t secondStatementIn(const TokenList& tokens) {
    // A keyword counts only with a token after it: in "; SHOW t ;" i = 0 gives 1, while "; SHOW"
    // gives the size, 2, which means none. The index is into the tokens still in the list, so the
    // caller adds dropped(). Writing i + 2 on the left avoids an unsigned underflow for short
    // lists.
    for (size_t i = 0; i + 2 < tokens.size(); ++i) {
        if (tokens.is(i, word::end) && findStatement(tokens[i + 1]) != nullptr) {
            return i + 1;
        }
    }
    return tokens.size();
}

bool sameWordAnyCase(std::string_view token, std::string_view word) {
    // With both ends given, std::equal is false for words of different lengths instead of reading
    // past the shorter one. The casts matter because toupper is undefined for a negative char.
    return std::equal(token.begin(), token.end(), word.begin(), word.end(), [](char a, char b) {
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
