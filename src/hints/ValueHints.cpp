#include "hints/ValueHints.h"

#include <string_view>

#include "hints/HintText.h"
#include "language/Grammar.h"

namespace {

// True when the values ended before the columns did or went past them: the
// failure is about how many there are, and they are not as many as columns.
bool countIsWrong(const Failure& failure, const TokenList& line) {
    const Failure::ValueFacts& facts = failure.values();
    if (facts.valuesGiven == facts.columnCount) {
        return false;
    }
    if (failure.kind == Failure::Kind::tooManyValues || failure.kind == Failure::Kind::valueCount) {
        return true;
    }
    // A ")" or the ";" read as a column's value: the values ran out.
    std::string_view token;
    return tokenAt(line, failure.token, token) && (token == word::closeParen || token == word::end);
}

}  // namespace

std::string valueHint(const Failure& failure, const TokenList& line) {
    const Failure::ValueFacts& facts = failure.values();
    if (facts.splitTo != 0) {
        std::string value;
        // Shown shortened: the tokens past what is shown need not be joined.
        for (size_t k = facts.splitFrom; k <= facts.splitTo && value.size() <= 64; ++k) {
            value += k == facts.splitFrom ? "" : " ";
            value += line.ofLine(k);
        }
        return "a quoted value cannot hold a blank, so " + quoted(value) + " was read as " +
               counted(facts.splitTo - facts.splitFrom + 1, "value");
    }
    if (countIsWrong(failure, line)) {
        return "the table has " + counted(facts.columnCount, "column") + "; " +
               counted(facts.valuesGiven, "value") + " given";
    }
    const std::string column = "the " + facts.columnType + " column " + facts.columnName;
    switch (failure.kind) {
        case Failure::Kind::stringValue:
            return column + " takes a value without quotes, " + found(line, failure.token);
        case Failure::Kind::integerValue:
            return column + " takes a value in double quotes, as \"text\", " +
                   found(line, failure.token);
        default:
            return "the table takes " + counted(facts.columnCount, "value") +
                   ", one per column, then ), " + found(line, failure.token);
    }
}

std::string relationValuesHint(const Failure& failure) {
    return "VALUES FROM RELATION is not implemented: give the row's " +
           counted(failure.values().columnCount, "value") + ", as in VALUES FROM ( 1 , \"text\" )";
}
