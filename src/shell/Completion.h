// Completion: the words that may complete the one being typed at the
// prompt, from the statement written so far, the catalog and the save files.
//
// Words are white-space-separated tokens and case-sensitive, as in the
// statement language. The candidates depend on the tokens before the word:
//   - none: the ten statement keywords and HELP; a word typed in lower case is
//     completed to the keyword it begins (sho to SHOW);
//   - the keyword that must come next: TABLE after CREATE, INTO after
//     INSERT, VALUES after INSERT INTO's table name and FROM after VALUES,
//     FROM after DELETE, SET after UPDATE's table name, and PRIMARY then KEY
//     after the ")" that closes CREATE TABLE's definitions;
//   - the catalog's table names after SHOW, CLOSE, UPDATE, INSERT INTO and
//     DELETE FROM;
//   - the type words INTEGER, VARCHAR( and CHAR( where a definition of
//     CREATE TABLE has its name but no type yet;
//   - the column names of UPDATE's or DELETE's table anywhere after its SET
//     or WHERE;
//   - save names after SAVE and OPEN: NAME for each file NAME.txt;
//   - in a query (read by parseQuery; a LET's after its "="): the catalog's
//     table names and the named queries where a table may stand, the query
//     words after a term (INTO too, outside parentheses, in a QUERY), and
//     inside WHERE ( and COLUMNS ( the columns of the term to the left,
//     where a column may stand; inside ORDER ( the columns, and ASC and DESC
//     after a key; inside GROUP ( the columns, the functions where an item
//     begins, and AS after a function's ")";
//   - nothing anywhere else.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DBEngine.h"

//! Lists the names of the files a save name may come from; called only where
//! a save name goes.
using FileLister = std::function<std::vector<std::string>()>;

//! The candidates for `word`, the text from the last white space before the
//! cursor up to the cursor, given `before`, the line up to that word. Each
//! candidate begins with `word`, or, for a lower-case first word, with the
//! word in upper case; they are sorted and none is repeated. Reads
//! the catalog of `engine` and prints nothing.
std::vector<std::string> completionCandidates(std::string_view before, std::string_view word,
                                              const DBEngine& engine, const FileLister& files);
