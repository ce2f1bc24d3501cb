#include "statements/CreateStatement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statements/ParsedRecords.h"
#include "statements/TokenCursor.h"

namespace {

// --- CREATE TABLE ------------------------------------------------------------

constexpr std::string_view createNoTable = "Syntax error! 1";
constexpr std::string_view createNoParen = "Syntax error! 2";
constexpr std::string_view createIncomplete = "Syntax error! 3";  // the list ends too early
constexpr std::string_view createBadType = "Syntax error! 4";     // no length can be read
constexpr std::string_view createBadComma = "Syntax error! 5";    // ", ," or ", )"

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

// Fills in the type text and length of a definition from its type token:
// exactly "INTEGER" has length 0; otherwise the text before the first "(" is
// the type and the number after it the length (VARCHAR(20), CHAR(8),
// VARCHAR(20 without its ")"). Gives false when no length can be read.
bool readType(std::string_view token, PAttribute& definition) {
    if (token == "INTEGER") {
        definition.setPAttributeType(std::string(token));
        return true;
    }
    const size_t paren = token.find('(');
    const size_t digits = paren == std::string_view::npos ? 0 : paren + 1;
    std::optional<int32_t> length = readLength(token.substr(digits));
    if (!length) {
        return false;
    }
    definition.setPAttributeType(std::string(token.substr(0, paren)));
    definition.setPAttributeSize(*length);
    return true;
}

// Skips one optional "," before a list item. Gives the message to stop with
// when the list then ends, or a second "," or the closing ")" follows.
std::optional<std::string_view> skipItemComma(TokenCursor& cursor) {
    if (!cursor.is(",")) {
        return std::nullopt;
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return createIncomplete;
    }
    if (cursor.is(",") || cursor.is(")")) {
        return createBadComma;
    }
    return std::nullopt;
}

// Reads the definitions up to the closing ")", which is consumed: each an
// optional "," then a name and a type token. Gives the message to stop with
// when they are malformed.
std::optional<std::string_view> readDefinitions(TokenCursor& cursor,
                                                std::vector<PAttribute>& definitions) {
    while (!cursor.is(")")) {
        if (cursor.atEnd()) {
            return createIncomplete;
        }
        if (std::optional<std::string_view> error = skipItemComma(cursor)) {
            return error;
        }
        PAttribute definition;
        definition.setPAttributeName(std::string(cursor.take()));
        if (cursor.atEnd()) {
            return createIncomplete;
        }
        if (!readType(cursor.front(), definition)) {
            return createBadType;
        }
        cursor.skip();
        definitions.push_back(std::move(definition));
    }
    cursor.skip();
    return std::nullopt;
}

// Reads an optional PRIMARY KEY ( names ) clause and marks the named
// definitions. The names are separated by optional ","; the "(" is read like
// a name, and the closing ")" is left in the list.
std::optional<std::string_view> readKeyClause(TokenCursor& cursor,
                                              std::vector<PAttribute>& definitions) {
    if (!(cursor.is("PRIMARY") && cursor.is("KEY", 1))) {
        return std::nullopt;
    }
    cursor.skip(2);
    if (!cursor.is("(")) {
        return std::nullopt;
    }
    while (!cursor.is(")")) {
        if (cursor.atEnd()) {
            return createIncomplete;
        }
        if (std::optional<std::string_view> error = skipItemComma(cursor)) {
            return error;
        }
        for (PAttribute& definition : definitions) {
            if (definition.getPAttribute() == cursor.front()) {
                definition.setPAttributeKey();
            }
        }
        cursor.skip();
    }
    return std::nullopt;
}

}  // namespace

HandlerResult createCMD(TokenList& args, DBEngine& engine, Session& session) {
    TokenCursor cursor(args);
    if (!cursor.is("TABLE")) {
        return fail(cursor, session, createNoTable);
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, session, createIncomplete);
    }
    PRelation relation;
    relation.setPRelation(std::string(cursor.take()));
    if (cursor.atEnd()) {
        return fail(cursor, session, createIncomplete);  // CREATE TABLE ; : ";" read as the name
    }
    if (!cursor.is("(")) {
        return fail(cursor, session, createNoParen);
    }
    cursor.skip();
    std::vector<PAttribute> definitions;
    if (std::optional<std::string_view> error = readDefinitions(cursor, definitions)) {
        return fail(cursor, session, *error);
    }
    if (std::optional<std::string_view> error = readKeyClause(cursor, definitions)) {
        return fail(cursor, session, *error);
    }
    std::vector<Attribute> columns;
    columns.reserve(definitions.size());
    for (const PAttribute& definition : definitions) {
        columns.emplace_back(definition.getPAttribute(), definition.getPAttributeType(),
                             definition.getPAttributeKey(), definition.getPAttributeSize());
    }
    engine.createTable(relation.getName(), std::move(columns));
    return cursor.rest();
}
