// LineMend: a line a person typed, mended whole the way they would type it
// again: every token spaced, the statement's keyword and a query's words in
// upper case, and ";" at the end. What the mended line would meet next is
// tried where a failure is reported (Report.cpp), as trying it runs a line.
//
// A hint that shows the mended line shows all of it, never shortened, so
// that it can be copied and run as it stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "language/Outcome.h"
#include "language/TokenList.h"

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

//! True for the failures whose hint may show the line mended: refusals of
//! the line's form, not notes after a statement that ran nor a file's or
//! memory's.
bool refusesTheLine(Failure::Kind kind);

//! The mended line for `failure`, when its hint shows one: a line that does
//! not end with ";" (a statement keyword first, or one meant), or one that
//! was refused and whose tokens ran together ("(id", "INTEGER,", ");",
//! "WHERE(year") or whose query words were in lower case. None for a line
//! of SQL, for a word that leaves another shell, for part of a statement
//! split over lines and for a note after a statement that ran.
std::optional<MendedLine> lineToMend(const Failure& failure, const TokenList& line);

//! The hint that shows the mended line: what was mended, and the line.
std::string mendedLineHint(const MendedLine& mended);
