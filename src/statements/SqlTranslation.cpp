/*
 * Turns a line typed as an SQL SELECT into a hint that shows the same request in this program's
 * own query language. sqlHabitHint has readSelect parse the line into an SqlSelect, and writeQuery
 * spells that struct out as text, so whatever readSelect accepts must be something writeQuery can
 * express. When parsing gives nullopt or the text comes out too long, the hint falls back on a
 * fixed model query. A line that does not start with SELECT gets an empty hint.
 */
#include "statements/SqlTranslation.h"

#include <string_view>

#include "statements/Grammar.h"
#include "statements/HintText.h"
#include "statements/LineMend.h"

namespace {

// An SQL value as a query writes it: 'text' in double quotes, others as they are.
std::string valueOf(const std::string& value) {
    // The size test keeps a lone quote, whose front and back are the same character, from passing
    // as quoted text.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string quoted(value);
        quoted.front() = '"';
        quoted.back() = '"';
        return quoted;
    }
    return value;
}

constexpr std::string_view queryForm =
    "QUERY table WHERE ( column value = ) COLUMNS ( column , ... ) ;";

}  // namespace

// One index, k, moves forward through the select list, the tables and the condition; each loop
// stops at the word that opens the next part.
std::optional<SqlSelect> readSelect(const TokenList& line) {
    // The words with their commas, parentheses and comparisons apart.
    const std::vector<std::string> words = spacedWords(line);
    if (words.empty() || upper(words.front()) != "SELECT") {
        return std::nullopt;
    }
    SqlSelect select;
    size_t k = 1;
    // Gives an empty string past the last word, so keyword tests need no bounds check of their
    // own.
    const auto at = [&](size_t i) { return i < words.size() ? upper(words[i]) : std::string(); };
    bool star = false;
    for (; k < words.size() && at(k) != "FROM"; ++k) {
        if (words[k] == word::comma) {
            continue;
        }
        if (words[k] == "*") {
            // The star adds no item, and an empty item list makes writeQuery leave out the columns
            // list.
            star = true;
        } else if (at(k) == word::as && !select.items.empty() && k + 1 < words.size()) {
            // Stepping k onto the alias here keeps the loop from reading it as another column.
            select.items.back().alias = words[++k];
        } else {
            select.items.push_back({words[k], {}});
        }
    }
    // Also catches a line without FROM, where k has run to the end.
    if (k + 1 >= words.size() || (star && !select.items.empty())) {
        return std::nullopt;  // no table, or * beside columns
    }
    // FROM table [ [ AS ] alias ] { , table [ [ AS ] alias ] }
    for (++k; k < words.size() && at(k) != word::where && words[k] != word::end;) {
        if (!select.tables.empty() && words[k] == word::comma) {
            ++k;
            continue;
        }
        select.tables.push_back({words[k++], {}});
        if (at(k) == word::as) {
            ++k;
        }
        if (k < words.size() && words[k] != word::comma && words[k] != word::end &&
            at(k) != word::where) {
            select.tables.back().alias = words[k++];
        }
    }
    if (select.tables.empty()) {
        return std::nullopt;
    }
    if (at(k) == word::where) {
        for (++k; k < words.size() && words[k] != word::end; ++k) {
            const std::string upperCase = upper(words[k]);
            const bool connective = upperCase == word::conditionAnd ||
                                    upperCase == word::conditionOr ||
                                    upperCase == word::conditionNot;
            // Only connectives change case; column names and values keep the case they were typed
            // in.
            select.condition.push_back(connective ? upperCase : valueOf(words[k]));
        }
        if (select.condition.empty()) {
            return std::nullopt;
        }
    }
    if (k < words.size() && words[k] == word::end) {
        ++k;
    }
    if (k != words.size()) {
        return std::nullopt;  // more than the plain forms
    }
    return select;
}

// Needs at least one table, which readSelect guarantees, because front() is taken unchecked.
std::string writeQuery(const SqlSelect& select) {
    const std::vector<std::string>& condition = select.condition;
    const auto named = [](const SqlSelect::Table& table) {
        std::string text = table.name;
        if (!table.alias.empty()) {
            text.append(" AS ").append(table.alias);
        }
        return text;
    };
    const auto inParentheses = [&] {
        std::string text = "( ";
        for (const std::string& each : condition) {
            text.append(each).append(" ");
        }
        text.append(")");
        return text;
    };
    const bool oneEquality = condition.size() == 3 && condition[1] == word::equals;
    std::string query = "QUERY ";
    query.append(named(select.tables.front()));
    if (select.tables.size() > 1) {
        // One equality of two columns of one name is the natural join; any
        // other condition is the join's.
        const auto bare = [](const std::string& name) {
            const size_t dot = name.find('.');
            return dot == std::string::npos ? name : name.substr(dot + 1);
        };
        // For example, a.id = b.id has the bare name id on both sides, so no ON is written.
        const bool natural =
            oneEquality && bare(condition[0]) == bare(condition[2]) && condition[0] != condition[2];
        for (size_t t = 1; t < select.tables.size(); ++t) {
            query.append(" JOIN ").append(named(select.tables[t]));
        }
        if (!condition.empty() && !natural) {
            query.append(" ON ").append(inParentheses());
        }
    } else if (oneEquality) {
        // The operator goes last here: id = 5 becomes WHERE ( id 5 = ). Longer conditions keep
        // their word order.
        query.append(" WHERE ( ").append(condition[0]).append(" ");
        query.append(condition[2]).append(" = )");
    } else if (!condition.empty()) {
        query.append(" WHERE ").append(inParentheses());
    }
    const auto list = [&](std::string_view word, bool aliases) {
        query += ' ';
        query += word;
        query += " (";
        for (size_t i = 0; i < select.items.size(); ++i) {
            const SqlSelect::Item& item = select.items[i];
            query.append(i == 0 ? " " : " , ");
            query.append(aliases && !item.alias.empty() ? item.alias : item.column);
        }
        query += " )";
    };
    if (!select.items.empty()) {
        list(word::columns, false);
    }
    for (const SqlSelect::Item& item : select.items) {
        if (!item.alias.empty()) {
            // With a AS x , b the columns list holds a , b and this one x , b: a column without an
            // alias repeats its own name to keep the positions matched.
            list(word::rename, true);  // every column named again, in order
            break;
        }
    }
    return query + " ;";
}

std::string sqlHabitHint(const TokenList& line) {
    // Dropped tokens are counted too, so the test still sees the line's first word after a handler
    // has consumed it.
    if (line.dropped() + line.size() == 0 || upper(line.ofLine(0)) != "SELECT") {
        return {};
    }
    const std::string prefix = "SQL is not read here; a query is written ";
    const std::optional<SqlSelect> select = readSelect(line);
    if (!select) {
        return prefix + std::string(queryForm);
    }
    const std::string query = writeQuery(*select);
    // A query of long names is better read in the manual's form.
    constexpr size_t longest = 160;
    // The limit covers the query without the prefix: 160 characters are shown whole, 161 give the
    // model form.
    return prefix + (query.size() <= longest ? query : std::string(queryForm));
}
