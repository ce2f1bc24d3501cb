/*
 * Words the advice for trouble with a line as a whole: its first word, its ending or a second
 * statement on it. The two larger hints try their explanations in the same order, a word for
 * leaving, a split statement, SQL habits, then a misspelt keyword, and the first that fits is
 * returned. isLeaveWord and continuesStatement also serve lineToMend, so a word added to them is
 * no longer mended either.
 */
#include "hints/LineHints.h"

#include <string_view>

#include "hints/HintText.h"
#include "hints/SqlTranslation.h"
#include "language/Grammar.h"
#include "storage/Keywords.h"

namespace {

constexpr std::string_view leaveHint = "EXIT ; or Ctrl-D leaves the shell";

// A statement typed over several lines, as pasted: each line runs alone.
constexpr std::string_view oneLineHint =
    "a statement is one line, ; at its end: the lines of a statement split over several run "
    "one by one";

// `token` without a ";" glued to its end.
std::string_view unglued(std::string_view token) {
    // The size test keeps a lone ";" whole. One semicolon at most is removed: "exit;" becomes
    // "exit", but "exit;;" becomes "exit;".
    return token.size() > 1 && token.back() == ';' ? token.substr(0, token.size() - 1) : token;
}

bool isKeyword(std::string_view token) {
    return findStatement(token) != nullptr || token == keyword::help;
}

std::string noStatementHint(std::string_view first) {
    return "no statement begins with " + quoted(first) + "; HELP ; lists the statements";
}

}  // namespace

bool isLeaveWord(std::string_view token) {
    // Case is folded, so "quit" and "\q" match, but a glued semicolon does not: callers take it
    // off first.
    const std::string word = upper(token);
    return word == keyword::exit || word == "QUIT" || word == ".QUIT" || word == "\\Q" ||
           word == ".EXIT";
}

bool continuesStatement(std::string_view token) {
    // An opening parenthesis is left out, as it continues a statement only from the end of a line;
    // missingSemicolonHint tests for it there.
    return token == word::closeParen || token == word::comma;
}

std::string unknownStatementHint(const TokenList& line) {
    const std::string_view first = line.ofLine(0);
    if (isLeaveWord(first)) {
        return std::string(leaveHint);
    }
    if (continuesStatement(first)) {
        return std::string(oneLineHint);
    }
    if (std::string query = sqlHabitHint(line); !query.empty()) {
        return query;  // SELECT ... FROM: the QUERY that does it
    }
    const std::string_view nearest = nearestKeyword(first);
    if (!nearest.empty()) {
        const std::string_view why = upper(first) == nearest ? "keywords are upper case: " : "";
        return "no statement begins with " + quoted(first) + "; " + std::string(why) +
               "did you mean " + std::string(nearest) + "?";
    }
    return noStatementHint(first);
}

std::string missingSemicolonHint(const TokenList& line) {
    // Needs a line of at least one token, dropped ones included, or count - 1 would wrap round.
    const size_t count = line.dropped() + line.size();
    const std::string_view last = line.ofLine(count - 1);
    const std::string_view first = count == 1 ? unglued(last) : line.ofLine(0);
    if (isLeaveWord(first)) {
        return std::string(leaveHint);  // exit, exit; and quit alike
    }
    if (continuesStatement(last) || last == word::openParen || continuesStatement(first)) {
        return std::string(oneLineHint);
    }
    if (std::string query = sqlHabitHint(line); !query.empty()) {
        return query;  // SELECT ... FROM ...; : the QUERY that does it
    }
    // The first word as it was meant: a keyword in another case or spelling.
    std::string mended(first);
    std::string fix;
    if (!isKeyword(first)) {
        const std::string_view nearest = nearestKeyword(first);
        if (nearest.empty()) {
            return noStatementHint(first);  // no statement, whatever ends it
        }
        fix = upper(first) == nearest ? "keywords are upper case; "
                                      : "did you mean " + std::string(nearest) + "? ";
        mended = nearest;
    }
    const bool glued = last.size() > 1 && last.back() == ';';
    if (count > 1) {
        // The tokens after the first as before() shows them, a long line shortened.
        const std::string start = before(line, count - 1);
        // Swaps the first word and keeps the rest. For "creat table pets;" before() gives "creat
        // table"; cutting the 5 characters of "creat" leaves " table", and if CREATE is the
        // nearest keyword the result is "CREATE table pets ;". The cut uses the shortened first
        // word, since that is the form before() shows.
        mended += start.substr(shortened(line.ofLine(0)).size());
        mended += ' ';
        mended += shortened(unglued(last));
    }
    mended += " ;";
    if (glued) {
        return fix + "; is a token of its own: write a blank before it, as in " + quoted(mended);
    }
    return fix + "a statement ends with ; as a token of its own, after a blank: " + quoted(mended);
}

std::string secondStatementHint(const TokenList& line, size_t k) {
    std::string_view second;
    tokenAt(line, k, second);
    return "one statement per line: the second, " + std::string(second) +
           ", did not run; give it a line of its own";
}
