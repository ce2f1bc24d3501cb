/*
 * Explains failures and notes about queries. queryHint is the way in: it picks a text by the
 * failure's kind and fills it from the term facts the failure carries, such as column names and
 * the positions of operands, together with the tokens at those positions. The query is not parsed
 * or resolved again, so each text depends on the facts having been set for its kind. The longer
 * texts have helpers of their own above it.
 */
#include "hints/QueryHints.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "hints/HintText.h"
#include "hints/Hints.h"
#include "language/Grammar.h"
#include "queries/QueryParser.h"

namespace {

// Gives an empty string when the line has no token k, so callers can join the result into a text
// without a check of their own.
std::string token(const TokenList& line, size_t k) {
    std::string_view text;
    return tokenAt(line, k, text) ? std::string(text) : std::string();
}

std::string noSuchColumnHint(const Failure& failure, const TokenList& line) {
    const std::string name = token(line, failure.token);
    // Tested first because without columns there is nothing to suggest and the list further down
    // would be empty.
    if (failure.term().columns.empty()) {
        return "the term before it has no columns";
    }
    // The nearest column, when one is close (see nameDistance).
    const std::string* nearest = nullptr;
    // Only a distance strictly below farName is taken as a likely misspelling, and on a tie the
    // earlier column stays. When none is that close, the columns are listed instead.
    size_t best = farName;
    for (const std::string& column : failure.term().columns) {
        const size_t distance = nameDistance(name, column);
        if (distance < best) {
            best = distance;
            nearest = &column;
        }
    }
    std::string text = "no column is named " + quoted(name);
    if (nearest != nullptr) {
        return text + ": did you mean " + *nearest + "?";
    }
    text += "; the columns there are " + listed(failure.term().columns);
    if (!failure.expected.empty()) {
        // In a condition: a word that is no column was perhaps meant as text.
        text += "; a text value is quoted, as in \"" + name + "\"";
    }
    return text;
}

// The tokens [from, to) of the line, blank-separated.
std::string tokensOf(const TokenList& line, size_t from, size_t to) {
    std::string text;
    for (size_t k = from; k < to; ++k) {
        // The end is exclusive, so from equal to to gives an empty text, and the blank goes before
        // each token but the first.
        text += k == from ? "" : " ";
        text += token(line, k);
    }
    return text;
}

// A suffix of a binary word's right operand that names a column of the
// left: where it bound, and the parentheses that apply it to the whole.
std::string boundToRightHint(const Failure& failure, const TokenList& line) {
    // For QUERY A TIMES B WHERE ( ... ), leftFrom is 1, binaryToken 2 and failure.token 4. That
    // makes left "A", binary "TIMES" and right "B", and the hint offers ( A TIMES B ) WHERE ( ...
    // ). Each operand is shortened by itself, so the parentheses that carry the advice are still
    // shown around a long one.
    const std::string suffix = token(line, failure.token);
    const std::string left =
        shortened(tokensOf(line, failure.term().leftFrom, failure.term().binaryToken));
    const std::string binary = token(line, failure.term().binaryToken);
    const std::string right =
        shortened(tokensOf(line, failure.term().binaryToken + 1, failure.token));
    return suffix + " applied to " + right + " alone, the term on its left; ( " + left + " " +
           binary + " " + right + " ) " + suffix + " ( ... ) applies it to the whole";
}

// The quoted value that blanks split, from the token at k that opens its
// quote to the one that closes it, as typed; empty when token k opens none.
std::string splitValue(const TokenList& line, size_t k) {
    std::string_view opening;
    // A token of more than one character that both starts and ends with a quote is a complete
    // value, not a split one. A quote standing alone does open a value.
    if (!tokenAt(line, k, opening) || opening.front() != '"' ||
        (opening.size() > 1 && opening.back() == '"')) {
        return {};
    }
    std::string value(opening);
    std::string_view next;
    for (size_t i = k + 1; tokenAt(line, i, next); ++i) {
        value += ' ';
        value += next;
        if (next.back() == '"') {
            return value;
        }
    }
    // The line ran out before a closing quote, so there is no whole value to show, and queryHint
    // goes on to its general text about comparisons.
    return {};
}

}  // namespace

std::string queryHint(const Failure& failure, const TokenList& line) {
    switch (failure.kind) {
        case Failure::Kind::unbalanced:
            return "the ) after " + quoted(before(line, failure.token)) +
                   " closes no (: take it out, or open its ( earlier";
        case Failure::Kind::notEquals:
            // In the form a b op the second operand stands just before the place where the
            // operator was wanted. For ( city "New York" = ) the failure is at York" and the token
            // before it is "New, which splitValue joins back into one value. This goes first
            // because the advice about operators would not explain the blank.
            if (std::string value = splitValue(line, failure.token - 1); !value.empty()) {
                return "a quoted value cannot hold a blank: the blank splits " + quoted(value) +
                       " into two tokens, and no cell holds a blank either";
            }
            return "a comparison is a b op or a op b, op one of = != <> < <= > >=, as in ( " +
                   token(line, failure.token - 2) + " " + token(line, failure.token - 1) +
                   " = ), " + found(line, failure.token);
        case Failure::Kind::ambiguousColumn: {
            const std::vector<std::string>& names = failure.term().columns;
            std::string text = "more than one column answers to " +
                               quoted(token(line, failure.token)) + ": name one of " +
                               listed(names);
            // Looks for each name among those before it, starting at the second as the first has
            // none. One repeat is enough: when two candidates read the same, writing that name
            // would still not choose between them, so the advice on aliases and RENAME is added.
            for (size_t i = 1; i < names.size(); ++i) {
                if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i),
                              names[i]) != names.begin() + static_cast<std::ptrdiff_t>(i)) {
                    // One table twice, whose copies only aliases tell apart, or one
                    // table's columns renamed alike, which only a RENAME tells apart.
                    return text +
                           "; a table taken twice is told apart with AS, as in T AS T1 "
                           "TIMES T AS T2, and a RENAME gives one table's columns names of "
                           "their own";
                }
            }
            return text;
        }
        case Failure::Kind::intoInReplay:
            return "INTO runs when typed: to a script this line is no statement, so a file "
                   "builds the same tables wherever it is opened; type the line to keep its "
                   "result";
        case Failure::Kind::quotedNumber:
            // The numeric column must be the first entry of columns; at() throws if the list is
            // empty.
            return shortened(token(line, failure.token)) +
                   " is quoted, so it compares as text with " + failure.term().columns.at(0) +
                   ", a numeric column; unquoted, it compares as a number";
        case Failure::Kind::boundToRight:
            return boundToRightHint(failure, line);
        case Failure::Kind::joinedOn:
            // An empty list is an answer here, not a gap: with no column name in common, the join
            // gave every pairing of rows.
            return failure.term().columns.empty() ? "no shared column: the product"
                                                  : "joined on " + listed(failure.term().columns);
        case Failure::Kind::noSuchColumn:
            return noSuchColumnHint(failure, line);
        case Failure::Kind::notCompatible:
            // Both lists are shown in full and in order because order counts: "id, name" and
            // "name, id" hold the same names and still do not match.
            return token(line, failure.token) +
                   " wants the same column names, in the same order, on both sides: the left "
                   "has " +
                   listed(failure.term().columns) + ", the right " +
                   listed(failure.term().rightColumns);
        case Failure::Kind::nameCount:
            // The number wanted comes from the columns and the number found from namesGiven: three
            // columns and two new names read "each of the 3 columns" and "found 2".
            return "RENAME gives each of the " + std::to_string(failure.term().columns.size()) +
                   " columns (" + listed(failure.term().columns) +
                   ") a new name, in order; found " + std::to_string(failure.term().namesGiven);
        case Failure::Kind::tableExists: {
            const std::string name = token(line, failure.token);
            return "INTO makes a new table, and a table is named " + name + " already: CLOSE " +
                   name + " ; drops it, or choose another name";
        }
        case Failure::Kind::notRebuildable:
            return std::string(failure.expected);  // the reason, chosen where it was found
        case Failure::Kind::tooDeep:
            // The number comes from the parser's own limit, so the text stays right if that limit
            // is changed.
            return "parentheses nest at most " + std::to_string(maxQueryDepth) +
                   " deep; UNION, MINUS, INTERSECT, TIMES and JOIN read left to right without "
                   "them";
        // Each kind that hintFor sends here has a case above. One added to that group without a
        // case here would give an empty hint.
        default:
            return {};
    }
}
