#include "statements/SqlShaping.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "statements/Grammar.h"
#include "statements/HintText.h"

namespace {

// A word without the punctuation SQL glues to it: "name," gives "name".
std::string_view bareWord(std::string_view word) {
    while (!word.empty() && (word.back() == ',' || word.back() == ';')) {
        word.remove_suffix(1);
    }
    return word;
}

bool isClause(std::string_view word) {
    const std::string w = upper(bareWord(word));
    return w == "GROUP" || w == "ORDER" || w == "LIMIT";
}

// An item of the select list as a GROUP item: "COUNT(*)" gives
// "COUNT ( * )", "sum(x)" gives "SUM ( x )"; a column stays as it is.
// False for a call of a function GROUP does not have.
bool groupItem(std::string_view item, std::string& out, bool& aggregate) {
    const size_t open = item.find('(');
    aggregate = open != std::string_view::npos;
    if (!aggregate) {
        out = std::string(item);
        return true;
    }
    const std::string function = upper(item.substr(0, open));
    if (item.back() != ')' || findGroupFunction(function) == nullptr) {
        return false;
    }
    std::string_view column = item.substr(open + 1, item.size() - open - 2);
    if (column.empty()) {
        return false;
    }
    out = function + " ( " + std::string(column) + " )";
    return true;
}

// The words of a clause's list, up to the next clause, split at commas.
std::vector<std::string> listFrom(const TokenList& line, size_t& k, size_t count) {
    std::vector<std::string> words;
    for (; k < count && !isClause(line.ofLine(k)); ++k) {
        std::string_view text = line.ofLine(k);
        while (!text.empty()) {
            const size_t comma = text.find(',');
            const std::string_view piece = bareWord(text.substr(0, comma));
            if (!piece.empty()) {
                words.emplace_back(piece);
            }
            text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        }
    }
    return words;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += text.empty() ? "" : " , ";
        text += item;
    }
    return text;
}

}  // namespace

size_t sqlClausesAt(const TokenList& line, size_t from, size_t count) {
    size_t k = from;
    while (k < count && !isClause(line.ofLine(k))) {
        ++k;
    }
    return k;
}

std::optional<std::string> sqlShaping(const std::vector<std::string>& selected, bool distinct,
                                      const TokenList& line, size_t clauses, size_t count) {
    // The select list: each item, AS naming the one before it.
    std::vector<std::string> items;
    bool anyAggregate = false;
    for (size_t i = 0; i < selected.size(); ++i) {
        if (upper(selected[i]) == "AS") {
            if (i + 1 == selected.size() || items.empty()) {
                return std::nullopt;
            }
            // A column's new name would be RENAME's; a function's is AS.
            if (items.back().find('(') != std::string::npos) {
                items.back() += " AS " + selected[i + 1];
            }
            ++i;
            continue;
        }
        std::string item;
        bool aggregate = false;
        if (!groupItem(selected[i], item, aggregate)) {
            return std::nullopt;
        }
        anyAggregate = anyAggregate || aggregate;
        items.push_back(std::move(item));
    }
    std::vector<std::string> groupBy;
    std::vector<std::string> orderBy;
    std::string limit;
    for (size_t k = clauses; k < count;) {
        const std::string clause = upper(bareWord(line.ofLine(k)));
        if (clause.empty()) {
            ++k;  // the ";" that ends the line
            continue;
        }
        if (clause == "LIMIT") {
            limit = std::string(bareWord(k + 1 < count ? line.ofLine(k + 1) : ""));
            if (limit.empty() || !std::all_of(limit.begin(), limit.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c)) != 0;
                })) {
                return std::nullopt;
            }
            k += 2;
            continue;
        }
        if (k + 1 >= count || upper(line.ofLine(k + 1)) != "BY") {
            return std::nullopt;
        }
        k += 2;
        std::vector<std::string> list = listFrom(line, k, count);
        if (list.empty()) {
            return std::nullopt;
        }
        if (clause == "GROUP") {
            groupBy = std::move(list);
            continue;
        }
        // ASC and DESC are words of ORDER as they are of SQL; an aggregate
        // is its column's name.
        for (std::string& key : list) {
            const std::string word = upper(key);
            const size_t open = key.find('(');
            if (word == "ASC" || word == "DESC") {
                key = word;
            } else if (open != std::string::npos && key.back() == ')') {
                const std::string function = upper(key.substr(0, open));
                std::string lower;
                for (const char c : function) {
                    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                if (function != "COUNT") {
                    lower += '_';
                    lower += key.substr(open + 1, key.size() - open - 2);
                }
                key = lower;
            }
        }
        orderBy = std::move(list);
    }
    std::string keys;
    for (const std::string& key : orderBy) {
        const bool direction = key == "ASC" || key == "DESC";
        keys += keys.empty() ? "" : direction ? " " : " , ";
        keys += key;
    }
    const std::string order = keys.empty() ? std::string() : " ORDER ( " + keys + " )";
    const bool grouping = anyAggregate || !groupBy.empty();
    std::string suffixes;
    // Rows sorted before their columns are chosen may be sorted by any
    // column, as SQL sorts them; after GROUP or DISTINCT, by the answer's.
    if (!grouping && !distinct) {
        suffixes += order;
    }
    if (grouping) {
        // The grouping columns SQL names apart from the select list come first.
        std::vector<std::string> grouped;
        for (const std::string& column : groupBy) {
            if (std::find(items.begin(), items.end(), column) == items.end()) {
                grouped.push_back(column);
            }
        }
        grouped.insert(grouped.end(), items.begin(), items.end());
        suffixes += " GROUP ( " + joined(grouped) + " )";
    } else if (!items.empty()) {
        suffixes += " COLUMNS ( " + joined(items) + " )";
    }
    if (distinct) {
        suffixes += " DISTINCT";
    }
    if (grouping || distinct) {
        suffixes += order;
    }
    if (!limit.empty()) {
        suffixes += " FIRST ( " + limit + " )";
    }
    return suffixes;
}
