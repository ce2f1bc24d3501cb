#include "storage/SaveLines.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "io/LineSource.h"
#include "storage/Keywords.h"

// --- What a type text means ---------------------------------------------------

namespace {

// Reads an optional sign and decimal digits from the front of `text`, up to
// the first other character. Gives nothing when there is no digit or the
// number does not fit a signed 32-bit integer.
std::optional<int32_t> readLength(std::string_view text) {
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t firstDigit = i;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    if (i == firstDigit) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

std::optional<DeclaredType> readTypeToken(std::string_view token) {
    if (token == integerTypeText) {
        return DeclaredType{token, 0};
    }
    const size_t paren = token.find('(');
    const size_t digits = paren == std::string_view::npos ? 0 : paren + 1;
    const std::optional<int32_t> length = readLength(token.substr(digits));
    if (!length) {
        return std::nullopt;
    }
    return DeclaredType{token.substr(0, paren), *length};
}

void appendTypeToken(std::string& out, std::string_view type, int32_t length) {
    out += type;
    const bool plainInteger = cellKindOf(type) == CellKind::integer && length == 0;
    if (!plainInteger && type.find('(') == std::string_view::npos) {
        out += '(';
        out += std::to_string(length);
        out += ')';
    }
}

std::string typeLabel(std::string_view type, int32_t length) {
    if (type == varcharTypeText) {
        return std::string(type) + "(" + std::to_string(length) + ")";
    }
    return std::string(type);
}

// --- A table's CREATE TABLE line --------------------------------------------------

namespace {

bool holdsWhiteSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(), isWhiteSpace);
}

}  // namespace

void appendCreateLine(std::string& out, const Relation& table) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    out += keyword::create;
    out += ' ';
    out += word::table;
    out += ' ';
    out += table.getTableName();
    out += ' ';
    out += word::openParen;
    bool anyKey = false;
    for (size_t c = 0; c < columns.size(); ++c) {
        out += ' ';
        if (c > 0) {
            out += word::comma;
            out += ' ';
        }
        out += columns[c].getName();
        out += ' ';
        appendTypeToken(out, columns[c].getType(), columns[c].getLength());
        anyKey = anyKey || columns[c].isKey();
    }
    out += ' ';
    out += word::closeParen;
    if (anyKey) {
        out += ' ';
        out += word::primary;
        out += ' ';
        out += word::key;
        out += ' ';
        out += word::openParen;
        const char* separator = " ";
        for (const Attribute& column : columns) {
            if (column.isKey()) {
                out += separator;
                out += column.getName();
                separator = " , ";
            }
        }
        out += ' ';
        out += word::closeParen;
    }
    out += ' ';
    out += word::end;
}

NotRebuilt whyLinesDoNotRebuild(const Relation& table) {
    const std::string& name = table.getTableName();
    if (name.empty() || holdsWhiteSpace(name)) {
        return NotRebuilt::blank;
    }
    const std::vector<Attribute>& columns = table.viewAttributes();
    std::unordered_map<std::string_view, bool> keyOfName;  // the key flag of each name
    keyOfName.reserve(columns.size());
    bool anyKey = false;
    size_t createLength =
        std::string_view("CREATE TABLE  (  ) PRIMARY KEY (  ) ;").size() + name.size();
    for (const Attribute& column : columns) {
        const std::string& columnName = column.getName();
        if (columnName.empty() || holdsWhiteSpace(columnName) ||
            holdsWhiteSpace(column.getType())) {
            return NotRebuilt::blank;
        }
        // A "," before a name is read as a separator, a ")" as the list's end.
        if (columnName == word::comma || columnName == word::closeParen) {
            return NotRebuilt::name;
        }
        // CREATE TABLE keeps the text before the first "(" as the type.
        if (column.getType().find('(') != std::string::npos) {
            return NotRebuilt::typeText;
        }
        // Every column of a key name is made a key.
        const auto [entry, added] = keyOfName.try_emplace(columnName, column.isKey());
        if (!added && entry->second != column.isKey()) {
            return NotRebuilt::keys;
        }
        anyKey = anyKey || column.isKey();
        // The name twice (once among the keys), the type with its length
        // (at most 13 bytes), the separators.
        createLength += 2 * columnName.size() + column.getType().size() + 13 + 7;
        // The cells, line after line: a line feed ends each, no other white
        // space may be in one, and an INTEGER cell is a value without quotes.
        const std::string_view cells = column.allCells();
        bool atCellStart = true;
        for (const char c : cells) {
            if (c == '\n') {
                if (atCellStart && column.isIntegerType()) {
                    return NotRebuilt::blank;  // an empty INTEGER cell
                }
                atCellStart = true;
                continue;
            }
            if (isWhiteSpace(c)) {
                return NotRebuilt::blank;
            }
            if (atCellStart && c == '"' && column.isIntegerType()) {
                return NotRebuilt::quotedInteger;
            }
            atCellStart = false;
        }
    }
    // The key clause's "(" is read as a name too: a column of that name
    // comes back a key whenever the table has one.
    const auto openNamed = keyOfName.find(word::openParen);
    if (anyKey && openNamed != keyOfName.end() && !openNamed->second) {
        return NotRebuilt::keys;
    }
    // A line longer than a replay reads is skipped.
    if (createLength > maxLineLength || !rowLinesFit(table, maxLineLength)) {
        return NotRebuilt::tooLong;
    }
    return NotRebuilt::no;
}
