/*
 * Words the hint by the failure's kind, quoting tokens of the line and column facts the failure
 * already carries. A kind not handled here gives an empty text, which tells the caller that this
 * function has no hint for it.
 */
#include "hints/ShapingHints.h"

#include <string_view>

#include "hints/HintText.h"
#include "queries/QueryParser.h"

namespace {

// A position where tokenAt finds no token gives an empty text, so a hint can still be put together
// without it.
std::string tokenText(const TokenList& line, size_t k) {
    std::string_view text;
    return tokenAt(line, k, text) ? shortened(text) : std::string();
}

}  // namespace

std::string shapingHint(const Failure& failure, const TokenList& line) {
    const std::string token = tokenText(line, failure.token);
    switch (failure.kind) {
        case Failure::Kind::noSuchFunction:
            return token + " is no function of GROUP: COUNT, SUM, MIN, MAX and AVG are, as in " +
                   "COUNT ( * ) or SUM ( column )";
        case Failure::Kind::allNotCounted:
            // The failing token is the *, so the function's name stands two tokens before it: in
            // SUM ( * ) with SUM at token 4, the * is token 6 and 6 - 2 gives SUM back.
            return "* stands for the rows in COUNT ( * ) alone; " +
                   tokenText(line, failure.token - 2) + " names a column, as in " +
                   tokenText(line, failure.token - 2) + " ( column )";
        case Failure::Kind::outsideOrder:
            return token + " follows a key inside ORDER ( ... ), as in ORDER ( column " + token +
                   " )";
        case Failure::Kind::notAddable:
            return "SUM and AVG add integers, and " + failure.values().columnName + " is " +
                   failure.values().columnType + "; COUNT, MIN and MAX take a column of any type";
        case Failure::Kind::notInteger:
            return "each cell SUM and AVG add is an integer; a WHERE before the GROUP can leave "
                   "the other rows out";
        case Failure::Kind::sumOverflow:
            return "a SUM holds 64 bits, from -9223372036854775808 to 9223372036854775807; AVG "
                   "adds beyond them";
        case Failure::Kind::sameName:
            // The repeat may be a plain column listed twice, which AS cannot rename.
            return "two columns would be named " + failure.values().columnName +
                   ": list a column once, and give a function's column a name of its own with "
                   "AS, as in COUNT ( * ) AS n";
        case Failure::Kind::nameOfTable:
            return "a table is named " + token + ": LET takes a name no table has, or CLOSE " +
                   token + " ; frees the name";
        case Failure::Kind::namesTooDeep:
            // The depth shown is the constant from the parser's header, so the text follows when
            // that limit changes.
            return "named queries use one another more than " + std::to_string(maxQueryDepth) +
                   " deep, or one uses itself; LET " + token + " ; forgets " + token;
        case Failure::Kind::namedQueryDropped:
            return token + " named a query (LET); the new table takes the name, and the " +
                   "query is forgotten";
        default:
            return {};
    }
}
