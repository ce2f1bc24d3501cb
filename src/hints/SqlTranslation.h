// SqlTranslation: a line of SQL, typed by a person used to it, turned into
// the query that does the same. The SQL is read into a SqlSelect in one
// place (readSelect) and the query written from it in another (writeQuery),
// so that a clause more is a field and a few lines in each. Prints nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "language/TokenList.h"

//! The plain forms of SELECT that a query does:
//!   SELECT [ DISTINCT ] * | item , ... FROM table [ [ AS ] alias ] , ...
//!     [ WHERE condition ] [ GROUP BY column , ... ]
//!     [ ORDER BY key [ ASC | DESC ] , ... ] [ LIMIT n ] [ ; ]
//! where an item is a column, or FUNC ( column ) or COUNT ( * ) (FUNC one
//! of GROUP's functions, in any case), either with AS and a new name, and a
//! key a column, a name AS gave, or an item's function; the condition
//! compares with = != <> < <= > >= and joins comparisons with AND, OR, NOT
//! and parentheses.
struct SqlSelect {
    struct Item {
        std::string column;    //!< "*" in COUNT ( * )
        std::string alias;     //!< the name AS gives it, or empty
        std::string function;  //!< COUNT, SUM, MIN, MAX or AVG, or empty for a column
    };
    struct Key {
        std::string column;  //!< as the query's answer names it
        bool descending = false;
    };
    struct Table {
        std::string name;
        std::string alias;  //!< or empty
    };
    bool distinct = false;
    std::vector<Item> items;    //!< the columns asked for; none for *
    std::vector<Table> tables;  //!< at least one
    //! WHERE's words, as a query writes them ('text' in double quotes, AND,
    //! OR and NOT in upper case); empty for no WHERE.
    std::vector<std::string> condition;
    std::vector<std::string> groupBy;
    std::vector<Key> orderBy;
    std::string limit;  //!< LIMIT's count, or empty
};

//! The SELECT that `line` holds, its words in any case and its commas and
//! ";" glued or apart; nullopt when the line begins with no SELECT or holds
//! more than the plain forms.
std::optional<SqlSelect> readSelect(const TokenList& line);

//! The query that does what `select` asks: QUERY table [ WHERE ( column
//! value = ) ], then with an aggregate or GROUP BY, GROUP ( ... ) and ORDER
//! ( ... ); with DISTINCT, COLUMNS, RENAME, DISTINCT and ORDER; otherwise
//! ORDER first, then COLUMNS and RENAME (so that it may sort by any column,
//! as SQL does); FIRST ( n ) last.
std::string writeQuery(const SqlSelect& select);

//! For a line that begins with SELECT, in any case: that SQL is not read
//! here, and the query that does what it asks, or the query's form when the
//! line is more than the plain forms or the query would be long; empty for
//! any other line.
std::string sqlHabitHint(const TokenList& line);
