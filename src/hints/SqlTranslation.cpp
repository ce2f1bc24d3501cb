/*
 * Turns a SELECT into a query in two steps that share nothing but a SqlSelect. The reader walks
 * one index through the words from left to right, each clause leaving it on the first word it does
 * not take, and gives nullopt if a word is left over at the end. The writer then puts the pieces
 * in the order a query needs, which differs for grouping, DISTINCT and plain column lists. The
 * hint joins the two and falls back to the general form when reading fails or the result is too
 * long to show.
 */
#include "hints/SqlTranslation.h"

#include <algorithm>
#include <string_view>

#include "hints/HintText.h"
#include "hints/LineMend.h"
#include "language/Grammar.h"

namespace {

// An SQL value as a query writes it: 'text' in double quotes, others as they are.
std::string valueOf(const std::string& value) {
    // The size test keeps a lone quote, which is both first and last character, from being taken
    // for a pair. 'Bob' becomes "Bob", and '' becomes "".
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string quoted(1, '"');
        quoted.append(value, 1, value.size() - 2);
        quoted += '"';
        return quoted;
    }
    return value;
}

constexpr std::string_view queryForm =
    "QUERY table WHERE ( column value = ) COLUMNS ( column , ... ) ;";

// The name GROUP gives an item's column without AS: count, or the
// function in lower case, "_" and the column.
std::string defaultName(const std::string& function, const std::string& column) {
    std::string name;
    for (const char c : function) {
        // This shift holds for the letters A to Z alone; the names come from readCall, which
        // stores them in upper case. SUM of price gives sum_price.
        name += static_cast<char>(c - 'A' + 'a');
    }
    if (function != "COUNT") {
        name += '_';
        name += column;
    }
    return name;
}

// Reads FUNC ( column ) from words[k]; gives the word after it, or k when
// none stands there.
size_t readCall(const std::vector<std::string>& words, size_t k, SqlSelect::Item& item) {
    // A call is exactly four words, and the size is tested first so that the indexing after it
    // stays in range. When the test fails, item is left untouched.
    if (k + 3 >= words.size() || words[k + 1] != word::openParen ||
        words[k + 3] != word::closeParen || findGroupFunction(upper(words[k])) == nullptr) {
        return k;
    }
    item.function = upper(words[k]);
    item.column = words[k + 2];
    return k + 4;
}

}  // namespace

std::optional<SqlSelect> readSelect(const TokenList& line) {
    // The words with their commas, parentheses and comparisons apart.
    const std::vector<std::string> words = spacedWords(line);
    if (words.empty() || upper(words.front()) != "SELECT") {
        return std::nullopt;
    }
    SqlSelect select;
    size_t k = 1;
    // Past the end this gives an empty text, which equals no keyword, so the clause tests below
    // need no bounds check of their own.
    const auto at = [&](size_t i) { return i < words.size() ? upper(words[i]) : std::string(); };
    if (at(k) == word::distinct) {
        select.distinct = true;
        ++k;
    }
    bool star = false;
    for (; k < words.size() && at(k) != "FROM"; ++k) {
        if (words[k] == word::comma) {
            continue;
        }
        SqlSelect::Item call;
        if (const size_t after = readCall(words, k, call); after != k) {
            select.items.push_back(std::move(call));
            // The loop's own ++k adds the last step. For COUNT ( * ) at word 1, after is 5, k
            // becomes 4 and the loop goes on at 5.
            k = after - 1;
        } else if (words[k] == word::openParen) {
            return std::nullopt;  // a function GROUP does not have
        } else if (words[k] == "*") {
            // The * adds no item: an empty item list is what stands for all columns, and the flag
            // serves to refuse a * beside named columns.
            star = true;
        } else if (at(k) == word::as && !select.items.empty() && k + 1 < words.size()) {
            // The name belongs to the item read last, so AS needs an item before it and a word
            // after it.
            select.items.back().alias = words[++k];
        } else {
            select.items.push_back({words[k], {}, {}});
        }
    }
    if (k + 1 >= words.size() || (star && !select.items.empty())) {
        return std::nullopt;  // no table, or * beside columns
    }
    // FROM table [ [ AS ] alias ] { , table [ [ AS ] alias ] }
    const auto clauseAt = [&](size_t i) {
        // GROUP and ORDER open a clause when BY follows, so a table called order can still be
        // read. The end of the words counts as a clause too, which is what stops the loops that
        // test this alone.
        const std::string clause = at(i);
        return i >= words.size() || words[i] == word::end || clause == word::where ||
               ((clause == word::group || clause == word::order) && at(i + 1) == "BY") ||
               clause == "LIMIT";
    };
    // A word SQL reserves is no alias.
    const auto reserved = [&](size_t i) {
        const std::string w = at(i);
        return w == "ORDER" || w == "GROUP" || w == "BY" || w == "LIMIT" || w == "JOIN" ||
               w == "ON";
    };
    // Starts on FROM and steps past it. Each round takes a name, an optional AS and an optional
    // alias, and goes on after a comma: FROM a x , b AS y gives a with alias x and b with alias y.
    for (++k; !clauseAt(k);) {
        select.tables.push_back({words[k++], {}});
        if (at(k) == word::as) {
            ++k;
        }
        // In FROM a JOIN b, the reserved test keeps JOIN from becoming the alias of a. The index
        // then stays on JOIN, no clause below takes it, and the check at the end refuses the line.
        if (!clauseAt(k) && words[k] != word::comma && !reserved(k)) {
            select.tables.back().alias = words[k++];
        }
        if (k >= words.size() || words[k] != word::comma) {
            break;  // the list ends: what follows is a clause, or more than the plain forms
        }
        ++k;
    }
    if (select.tables.empty()) {
        return std::nullopt;
    }
    if (at(k) == word::where) {
        for (++k; !clauseAt(k); ++k) {
            const std::string upperCase = upper(words[k]);
            const bool connective = upperCase == word::conditionAnd ||
                                    upperCase == word::conditionOr ||
                                    upperCase == word::conditionNot;
            select.condition.push_back(connective ? upperCase : valueOf(words[k]));
        }
        if (select.condition.empty()) {
            return std::nullopt;
        }
    }
    // GROUP BY, ORDER BY and LIMIT, in that order as SQL writes them.
    const auto list = [&](const auto& add) {
        // Skips the two words GROUP BY or ORDER BY, then hands each word but the commas to add,
        // which may move k further itself. It stops on the word that opens the next clause, so the
        // test for that clause finds it.
        for (k += 2; k < words.size() && words[k] != word::end; ++k) {
            const std::string clause = at(k);
            if (clause == "ORDER" || clause == "LIMIT") {
                break;
            }
            if (words[k] != word::comma && !add()) {
                return false;
            }
        }
        return true;
    };
    if (at(k) == word::group && at(k + 1) == "BY" && !list([&] {
            select.groupBy.push_back(words[k]);
            return true;
        })) {
        return std::nullopt;
    }
    if (at(k) == word::order && at(k + 1) == "BY" && !list([&] {
            if (at(k) == word::ascending || at(k) == word::descending) {
                // ASC and DESC change the key before them, so one that comes first has nothing to
                // apply to and the whole line is refused.
                if (select.orderBy.empty()) {
                    return false;
                }
                select.orderBy.back().descending = at(k) == word::descending;
                return true;
            }
            SqlSelect::Item call;
            if (const size_t after = readCall(words, k, call); after != k) {
                // A query sorts by a column name, not by a call, so ORDER BY SUM ( price ) becomes
                // the key sum_price.
                select.orderBy.push_back({defaultName(call.function, call.column), false});
                k = after - 1;
                return true;
            }
            select.orderBy.push_back({words[k], false});
            // A parenthesis here belongs to no call that GROUP knows. The key just added does no
            // harm, since the caller gives up the whole select.
            return words[k] != word::openParen;
        })) {
        return std::nullopt;
    }
    if (at(k) == "LIMIT") {
        // The count must be digits throughout. It stays text and is copied into the query as it
        // stands, so a long number cannot overflow here.
        if (k + 1 >= words.size() || words[k + 1].empty() ||
            words[k + 1].find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        select.limit = words[k + 1];
        k += 2;
    }
    if (k < words.size() && words[k] == word::end) {
        ++k;
    }
    if (k != words.size()) {
        return std::nullopt;  // more than the plain forms
    }
    return select;
}

// SELECT name FROM t WHERE id = 5 ORDER BY age DESC LIMIT 3 comes out as QUERY t WHERE ( id 5 = )
// ORDER ( age DESC ) COLUMNS ( name ) FIRST ( 3 ) ; and the table list must not be empty, because
// its first entry is read unchecked.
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
            // Drops the table's part of a name: a.id and b.id both give id.
            const size_t dot = name.find('.');
            return dot == std::string::npos ? name : name.substr(dot + 1);
        };
        // FROM a , b WHERE a.id = b.id is written as a JOIN b without ON. The last test leaves out
        // a column compared with itself, such as a.id = a.id, which says nothing about the other
        // table and stays an ON condition.
        const bool natural =
            oneEquality && bare(condition[0]) == bare(condition[2]) && condition[0] != condition[2];
        for (size_t t = 1; t < select.tables.size(); ++t) {
            query.append(" JOIN ").append(named(select.tables[t]));
        }
        if (!condition.empty() && !natural) {
            query.append(" ON ").append(inParentheses());
        }
        // A suffix after ON applies to the join; after a natural join, to its
        // right term but for parentheses.
        const bool onTheJoin = !condition.empty() && !natural;
        if (!onTheJoin && (!select.items.empty() || select.distinct || !select.orderBy.empty() ||
                           !select.groupBy.empty() || !select.limit.empty())) {
            // The 6 is the length of "QUERY " with its blank. QUERY a JOIN b becomes QUERY ( a
            // JOIN b ), so that the suffixes added later apply to the whole join.
            query = "QUERY ( " + query.substr(6) + " )";
        }
    } else if (oneEquality) {
        // The single equality is written with its operator last: id = 5 becomes ( id 5 = ).
        query.append(" WHERE ( ").append(condition[0]).append(" ");
        query.append(condition[2]).append(" = )");
    } else if (!condition.empty()) {
        query.append(" WHERE ").append(inParentheses());
    }
    std::string order;
    // Built once here and placed later, at a point that depends on the kind of query. It begins
    // with its own blank and is empty without keys, so it can be appended as it is.
    for (const SqlSelect::Key& key : select.orderBy) {
        order.append(order.empty() ? " ORDER ( " : " , ").append(key.column);
        if (key.descending) {
            order.append(" DESC");
        }
    }
    if (!order.empty()) {
        order += " )";
    }
    // One function among the items is enough: SELECT COUNT ( * ) without GROUP BY is written with
    // GROUP as well.
    const bool grouping =
        !select.groupBy.empty() ||
        std::any_of(select.items.begin(), select.items.end(),
                    [](const SqlSelect::Item& item) { return !item.function.empty(); });
    if (grouping) {
        // The grouping columns the select list leaves out come first.
        std::string items;
        for (const std::string& column : select.groupBy) {
            // SELECT COUNT ( * ) FROM t GROUP BY city gives GROUP ( city , COUNT ( * ) ). A column
            // that is also selected is skipped here, or it would be listed twice.
            if (std::none_of(select.items.begin(), select.items.end(),
                             [&](const SqlSelect::Item& item) {
                                 return item.function.empty() && item.column == column;
                             })) {
                items.append(items.empty() ? "" : " , ").append(column);
            }
        }
        for (const SqlSelect::Item& item : select.items) {
            items.append(items.empty() ? "" : " , ");
            if (item.function.empty()) {
                items.append(item.column);
                continue;
            }
            items.append(item.function).append(" ( ").append(item.column).append(" )");
            if (!item.alias.empty()) {
                items.append(" AS ").append(item.alias);
            }
        }
        // The order follows GROUP because its keys may be names that GROUP makes, such as count.
        query.append(" GROUP ( ").append(items).append(" )").append(order);
        if (!select.limit.empty()) {
            query.append(" FIRST ( ").append(select.limit).append(" )");
        }
        return query + " ;";
    }
    if (!select.distinct) {
        query += order;  // before COLUMNS: SQL sorts by any column of the table
    }
    // Writes one suffix over all items. SELECT a AS x , b calls it twice, for COLUMNS ( a , b )
    // and then RENAME ( x , b ), where an item without an alias keeps its column name.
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
    if (select.distinct) {
        query.append(" ").append(word::distinct).append(order);
    }
    // Comes after any ORDER, so that the rows are cut off once they are sorted.
    if (!select.limit.empty()) {
        query.append(" FIRST ( ").append(select.limit).append(" )");
    }
    return query + " ;";
}

std::string sqlHabitHint(const TokenList& line) {
    // An empty line has no first token to read, so the count is tested before ofLine(0).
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
