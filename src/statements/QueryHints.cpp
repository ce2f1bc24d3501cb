#include "statements/QueryHints.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "statements/Grammar.h"
#include "statements/HintText.h"
#include "statements/Hints.h"
#include "statements/QueryParser.h"

namespace {

// Names as a hint lists them: the first few, separated by ", ", and how
// many more there are.
std::string listed(const std::vector<std::string>& names) {
    constexpr size_t shown = 8;
    std::string text;
    for (size_t i = 0; i < names.size() && i < shown; ++i) {
        text += i == 0 ? "" : ", ";
        text += names[i];
    }
    // Ten names give the first eight and then " and 2 more".
    if (names.size() > shown) {
        text += " and " + std::to_string(names.size() - shown) + " more";
    }
    return text;
}

// Gives an empty string where the line has no such token, so a hint can still be put together.
std::string token(const TokenList& line, size_t k) {
    std::string_view text;
    return tokenAt(line, k, text) ? std::string(text) : std::string();
}

std::string noSuchColumnHint(const Failure& failure, const TokenList& line) {
    const std::string name = token(line, failure.token);
    if (failure.term().columns.empty()) {
        return "the term before it has no columns";
    }
    // The nearest column, when one is close: another case, or up to two edits.
    const std::string wanted = upper(name);
    const std::string* nearest = nullptr;
    size_t best = 3;
    for (const std::string& column : failure.term().columns) {
        const size_t distance = upper(column) == wanted ? 0 : editDistance(name, column, best - 1);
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
        text += k == from ? "" : " ";
        text += token(line, k);
    }
    return text;
}

// A suffix of a binary word's right operand that names a column of the
// left: where it bound, and the parentheses that apply it to the whole.
std::string boundToRightHint(const Failure& failure, const TokenList& line) {
    const std::string suffix = token(line, failure.token);
    const std::string left =
        shortened(tokensOf(line, failure.term().leftFrom, failure.term().binaryToken));
    const std::string binary = token(line, failure.term().binaryToken);
    const std::string right =
        shortened(tokensOf(line, failure.term().binaryToken + 1, failure.token));
    return suffix + " applied to " + right + " alone, the term on its left; ( " + left + " " +
           binary + " " + right + " ) " + suffix + " ( ... ) applies it to the whole";
}

}  // namespace

std::string queryHint(const Failure& failure, const TokenList& line) {
    switch (failure.kind) {
        case Failure::Kind::unbalanced:
            return "the ) after " + quoted(before(line, failure.token)) +
                   " closes no (: take it out, or open its ( earlier";
        case Failure::Kind::notEquals:
            return "a comparison is a b op or a op b, op one of = != <> < <= > >=, as in ( " +
                   token(line, failure.token - 2) + " " + token(line, failure.token - 1) +
                   " = ), " + found(line, failure.token);
        case Failure::Kind::ambiguousColumn: {
            const std::vector<std::string>& names = failure.term().columns;
            std::string text = "more than one column answers to " +
                               quoted(token(line, failure.token)) + ": name one of " +
                               listed(names);
            for (size_t i = 1; i < names.size(); ++i) {
                if (std::find(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(i),
                              names[i]) != names.begin() + static_cast<std::ptrdiff_t>(i)) {
                    // One table twice: only aliases tell its copies apart.
                    return text +
                           "; a table taken twice is told apart with AS, as in T AS T1 "
                           "TIMES T AS T2";
                }
            }
            return text;
        }
        case Failure::Kind::intoInReplay:
            return "INTO runs when typed: to a script this line is no statement, so a file "
                   "builds the same tables wherever it is opened; type the line to keep its "
                   "result";
        case Failure::Kind::quotedNumber:
            return shortened(token(line, failure.token)) +
                   " is quoted, so it compares as text with " + failure.term().columns.at(0) +
                   ", a numeric column; unquoted, it compares as a number";
        case Failure::Kind::boundToRight:
            return boundToRightHint(failure, line);
        case Failure::Kind::joinedOn:
            return failure.term().columns.empty() ? "no shared column: the product"
                                                  : "joined on " + listed(failure.term().columns);
        case Failure::Kind::noSuchColumn:
            return noSuchColumnHint(failure, line);
        case Failure::Kind::notCompatible:
            return token(line, failure.token) +
                   " wants the same column names, in the same order, on both sides: the left "
                   "has " +
                   listed(failure.term().columns) + ", the right " +
                   listed(failure.term().rightColumns);
        case Failure::Kind::nameCount:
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
            return "parentheses nest at most " + std::to_string(maxQueryDepth) +
                   " deep; UNION, MINUS, INTERSECT, TIMES and JOIN read left to right without "
                   "them";
        default:
            return {};
    }
}

namespace {

// A word of SQL without the punctuation glued to it: "name," gives "name".
std::string_view bare(std::string_view word) {
    // Strips repeatedly, so "people,;" gives "people"; a word of nothing but such marks becomes
    // empty, which the caller tests for.
    while (!word.empty() && (word.back() == ',' || word.back() == ';')) {
        word.remove_suffix(1);
    }
    return word;
}

// An SQL value as a query writes it: 'text' in double quotes, others as they are.
std::string valueOf(std::string_view value) {
    // The size test keeps a lone quote from counting as both the opening and the closing one,
    // where size() - 2 would wrap around.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return "\"" + std::string(value.substr(1, value.size() - 2)) + "\"";
    }
    return std::string(value);
}

constexpr std::string_view queryForm =
    "QUERY table WHERE ( column value = ) COLUMNS ( column , ... ) ;";

}  // namespace

std::string sqlHabitHint(const TokenList& line) {
    const size_t count = line.dropped() + line.size();
    if (upper(line.ofLine(0)) != "SELECT") {
        return {};
    }
    const std::string prefix = "SQL is not read here; a query is written ";
    // SELECT columns FROM table [ alias ] { , table [ alias ] } [ WHERE condition ] [ ; ]
    std::vector<std::string> columns;
    size_t k = 1;
    for (; k < count && upper(line.ofLine(k)) != "FROM"; ++k) {
        std::string_view words = line.ofLine(k);
        // "a,b" holds two names; "*" asks for every column.
        while (!words.empty()) {
            const size_t comma = words.find(',');
            const std::string_view name = words.substr(0, comma);
            if (!name.empty() && name != "*") {
                columns.emplace_back(name);
            }
            words = comma == std::string_view::npos ? std::string_view() : words.substr(comma + 1);
        }
    }
    if (k + 1 >= count || bare(line.ofLine(k + 1)).empty()) {
        return prefix + std::string(queryForm);
    }
    // FROM t [ [ AS ] alias ] { , t [ [ AS ] alias ] }, up to WHERE or the end.
    std::vector<std::string> from;
    std::string item;
    for (++k; k < count && upper(line.ofLine(k)) != "WHERE"; ++k) {
        std::string_view words = line.ofLine(k);
        if (upper(words) == word::as) {
            continue;
        }
        while (!words.empty()) {
            const size_t comma = words.find(',');
            const std::string_view name = bare(words.substr(0, comma));
            if (!name.empty()) {
                item += item.empty() ? "" : " AS ";
                item += name;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            from.push_back(std::move(item));
            item.clear();
            words = words.substr(comma + 1);
        }
    }
    if (!item.empty()) {
        from.push_back(std::move(item));
    }
    if (from.empty()) {
        return prefix + std::string(queryForm);
    }
    // WHERE's condition, its words as they are but for SQL's 'text' and
    // the words AND, OR and NOT in upper case.
    std::vector<std::string> condition;
    for (++k; k < count; ++k) {
        const std::string_view words = bare(line.ofLine(k));
        const std::string upperCase = upper(words);
        if (upperCase == word::conditionAnd || upperCase == word::conditionOr ||
            upperCase == word::conditionNot) {
            condition.push_back(upperCase);
        } else if (!words.empty()) {
            condition.push_back(valueOf(words));
        }
    }
    const auto conditionText = [&] {
        std::string text = "( ";
        for (const std::string& each : condition) {
            text += each + " ";
        }
        return text + ")";
    };
    std::string query = "QUERY " + from[0];
    if (from.size() > 1) {
        // One equality of two columns of one name is the natural join;
        // any other condition is the join's.
        for (size_t t = 1; t < from.size(); ++t) {
            query += " JOIN " + from[t];
        }
        const auto bareName = [](const std::string& name) {
            return name.substr(name.find('.') == std::string::npos ? 0 : name.find('.') + 1);
        };
        const bool natural = condition.size() == 3 && condition[1] == word::equals &&
                             bareName(condition[0]) == bareName(condition[2]) &&
                             condition[0] != condition[2];
        if (!condition.empty() && !natural) {
            query += " ON " + conditionText();
        }
    } else if (condition.size() == 3 && condition[1] == word::equals) {
        query += " WHERE ( " + condition[0] + " " + condition[2] + " = )";
    } else if (!condition.empty()) {
        query += " WHERE " + conditionText();
    }
    if (!columns.empty()) {
        query += " COLUMNS ( ";
        for (size_t i = 0; i < columns.size(); ++i) {
            query += i == 0 ? "" : " , ";
            query += columns[i];
        }
        query += " )";
    }
    query += " ;";
    // A query of long names is better read in the manual's form.
    constexpr size_t longest = 160;
    return prefix + (query.size() <= longest ? query : std::string(queryForm));
}
