#include "statements/SqlTranslation.h"

#include <string_view>

#include "statements/Grammar.h"
#include "statements/HintText.h"
#include "statements/LineMend.h"

namespace {

// An SQL value as a query writes it: 'text' in double quotes, others as they are.
std::string valueOf(const std::string& value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return "\"" + value.substr(1, value.size() - 2) + "\"";
    }
    return value;
}

constexpr std::string_view queryForm =
    "QUERY table WHERE ( column value = ) COLUMNS ( column , ... ) ;";

}  // namespace

std::optional<SqlSelect> readSelect(const TokenList& line) {
    // The words with their commas, parentheses and comparisons apart.
    const std::vector<std::string> words = spacedWords(line);
    if (words.empty() || upper(words.front()) != "SELECT") {
        return std::nullopt;
    }
    SqlSelect select;
    size_t k = 1;
    const auto at = [&](size_t i) { return i < words.size() ? upper(words[i]) : std::string(); };
    bool star = false;
    for (; k < words.size() && at(k) != "FROM"; ++k) {
        if (words[k] == word::comma) {
            continue;
        }
        if (words[k] == "*") {
            star = true;
        } else if (at(k) == word::as && !select.items.empty() && k + 1 < words.size()) {
            select.items.back().alias = words[++k];
        } else {
            select.items.push_back({words[k], {}});
        }
    }
    if (k + 1 >= words.size() || (star && !select.items.empty())) {
        return std::nullopt;  // no table, or * beside columns
    }
    select.table = words[k + 1];
    k += 2;
    if (at(k) == word::where) {
        if (k + 3 >= words.size() || words[k + 2] != word::equals) {
            return std::nullopt;
        }
        select.whereColumn = words[k + 1];
        select.whereValue = valueOf(words[k + 3]);
        k += 4;
    }
    if (k < words.size() && words[k] == word::end) {
        ++k;
    }
    if (k != words.size() || select.table == word::end) {
        return std::nullopt;  // more than the plain forms
    }
    return select;
}

std::string writeQuery(const SqlSelect& select) {
    std::string query = "QUERY " + select.table;
    if (!select.whereColumn.empty()) {
        query.append(" WHERE ( ").append(select.whereColumn).append(" ");
        query.append(select.whereValue).append(" = )");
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
            list(word::rename, true);  // every column named again, in order
            break;
        }
    }
    return query + " ;";
}

std::string sqlHabitHint(const TokenList& line) {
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
    return prefix + (query.size() <= longest ? query : std::string(queryForm));
}
