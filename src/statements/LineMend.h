// LineMend: a line a person typed, mended whole the way they would type it
// again: every token spaced, the statement's keyword and a query's words in
// upper case, and ";" at the end; and what the mended line would meet next.
//
// A hint that shows the mended line shows all of it, never shortened, so
// that it can be copied and run as it stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/DBEngine.h"
#include "statements/Outcome.h"
#include "statements/Session.h"
#include "statements/TokenList.h"

struct MendedLine {
    std::string text;             //!< the tokens, a blank between each, ";" last
    std::string keywordFix;       //!< how the first word was mended, or empty
    std::string glued;            //!< the first token that held two, or empty
    std::string gluedWant;        //!< what it wanted: a blank before or after a piece
    bool respaced = false;        //!< a token held others beyond a ";" glued to the last
    bool upperCased = false;      //!< a query's word was in lower case
    bool semicolonGlued = false;  //!< the last token ended in ";"
};

//! The line's words with the punctuation glued to them apart: "(", ")", ","
//! and ";" each a word, and a run of =, <, > and ! too, but inside a quoted
//! value.
std::vector<std::string> spacedWords(const TokenList& line);

//! The mended line for `failure`, when its hint shows one: a line that does
//! not end with ";" (a statement keyword first, or one meant), or one that
//! was refused and whose tokens ran together ("(id", "INTEGER,", ");",
//! "WHERE(year") or whose query words were in lower case. None for a line
//! of SQL, for a word that leaves another shell, for part of a statement
//! split over lines and for a note after a statement that ran.
std::optional<MendedLine> lineToMend(const Failure& failure, const TokenList& line);

//! The hint that shows the mended line: what was mended, and the line.
std::string mendedLineHint(const MendedLine& mended);

//! What the mended line would meet if it were typed now: it runs against
//! empty tables of the catalog's names and columns, and the first refusal
//! it meets is given as "; then: " and that refusal's hint (or message);
//! empty when it would run. SAVE and OPEN, which touch files, are not run.
//! Only a typed line is tried (see reportFailure).
//! Prints nothing and changes neither the engine nor the session.
std::string nextProblem(const MendedLine& mended, const DBEngine& engine, Session& session);
