#include "statements/CreateStatement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/Grammar.h"
#include "language/TokenCursor.h"
#include "statements/ParsedRecords.h"
#include "statements/Report.h"
#include "storage/SaveLines.h"

namespace {

// --- CREATE TABLE ------------------------------------------------------------

constexpr std::string_view createNoTable = "Syntax error! 1";
constexpr std::string_view createNoParen = "Syntax error! 2";
constexpr std::string_view createIncomplete = "Syntax error! 3";  // the list ends too early
constexpr std::string_view createBadType = "Syntax error! 4";     // no length can be read
constexpr std::string_view createBadComma = "Syntax error! 5";    // ", ," or ", )"

// A malformed definition or key list: the message to stop with and what the
// statement wanted at the cursor's front token.
struct Malformed {
    std::string_view message;
    std::string_view expected;
    size_t back = 0;  //!< the token it concerns is this many before the front
    Failure::Kind kind = Failure::Kind::syntax;
};

constexpr std::string_view wantsType = "a type: INTEGER, or a word and its length as VARCHAR(20)";
constexpr std::string_view wantsCloseOrColumn = "a column name or )";

// Skips one optional "," before a list item. Gives what to stop with when the
// list then ends, or a second "," or the closing ")" follows.
std::optional<Malformed> skipItemComma(TokenCursor& cursor) {
    if (!cursor.is(word::comma)) {
        return std::nullopt;
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return Malformed{createIncomplete, wantsColumnName};
    }
    if (cursor.is(word::comma) || cursor.is(word::closeParen)) {
        return Malformed{createBadComma, wantsColumnName};
    }
    return std::nullopt;
}

// The most columns the definitions from the cursor's front can make: half
// the tokens before the first ")" that are not ",", a name and a type each.
size_t mostColumns(const TokenCursor& cursor) {
    size_t words = 0;
    for (size_t ahead = 0; ahead < cursor.remaining() && !cursor.is(word::closeParen, ahead);
         ++ahead) {
        words += cursor.is(word::comma, ahead) ? 0U : 1U;
    }
    return (words + 1) / 2;
}

// Reads the definitions up to the closing ")", which is consumed, making the
// columns in place: each an optional "," then a name and a type token. Gives
// what to stop with when they are malformed.
std::optional<Malformed> readDefinitions(TokenCursor& cursor, std::vector<Attribute>& columns) {
    // Room for them all at once: a table's columns are one allocation.
    columns.reserve(mostColumns(cursor));
    while (!cursor.is(word::closeParen)) {
        if (cursor.atEnd()) {
            return Malformed{createIncomplete, wantsCloseOrColumn};
        }
        if (std::optional<Malformed> error = skipItemComma(cursor)) {
            return error;
        }
        const std::string_view name = cursor.take();
        if (cursor.atEnd()) {
            // The ";" ending the line was read as a name: the ")" is missing.
            return name == word::end ? Malformed{createIncomplete, word::closeParen, 1}
                                     : Malformed{createIncomplete, wantsType};
        }
        const std::optional<DeclaredType> type = readTypeToken(cursor.front());
        if (!type) {
            return Malformed{createBadType, wantsType, 0, Failure::Kind::badType};
        }
        cursor.skip();
        columns.emplace_back(std::string(name), std::string(type->type), false, type->length);
    }
    cursor.skip();
    return std::nullopt;
}

// Reads an optional PRIMARY KEY ( names ) clause and marks the named
// definitions. The names are separated by optional ","; the "(" is read like
// a name, and the closing ")" is left in the list. Every definition of a key
// name is a key. A name is found through a hash of the definitions' names,
// and its definitions, chained in order, are marked the first time it is
// named only, so the clause costs time linear in its length and in the
// definitions, however often a name repeats in either.
std::optional<Malformed> readKeyClause(TokenCursor& cursor, std::vector<Attribute>& definitions) {
    if (!(cursor.is(word::primary) && cursor.is(word::key, 1))) {
        return std::nullopt;
    }
    cursor.skip(2);
    if (!cursor.is(word::openParen)) {
        return std::nullopt;
    }
    constexpr size_t none = static_cast<size_t>(-1);
    struct Named {
        size_t first;  //!< its first definition
        size_t last;   //!< its last definition, where the chain grows
        bool marked;   //!< its definitions are keys already
    };
    std::unordered_map<std::string_view, Named> byName;
    byName.reserve(definitions.size());
    std::vector<size_t> nextOfName(definitions.size(), none);  // the next definition of a name
    for (size_t i = 0; i < definitions.size(); ++i) {
        const auto [entry, added] =
            byName.try_emplace(definitions[i].getName(), Named{i, i, false});
        if (!added) {
            nextOfName[entry->second.last] = i;
            entry->second.last = i;
        }
    }
    while (!cursor.is(word::closeParen)) {
        if (cursor.atEnd()) {
            return Malformed{createIncomplete, wantsCloseOrColumn};
        }
        if (std::optional<Malformed> error = skipItemComma(cursor)) {
            return error;
        }
        const auto found = byName.find(cursor.front());
        if (found != byName.end() && !found->second.marked) {
            found->second.marked = true;
            for (size_t d = found->second.first; d != none; d = nextOfName[d]) {
                definitions[d].markKey();
            }
        }
        cursor.skip();
    }
    return std::nullopt;
}

// A key clause written in lower case (primary key), which is not read: the
// index in the line of its first word, or 0 when there is none.
size_t lowerCaseKeyAt(const TokenCursor& cursor) {
    if (cursor.atEnd() || !sameWordAnyCase(cursor.front(), word::primary)) {
        return 0;
    }
    if (cursor.is(word::primary) && cursor.is(word::key, 1)) {
        return 0;  // the clause as it is read
    }
    return cursor.lineIndex();
}

// What a person at a terminal is told about a table just made: that it
// shares its name with another, that it has no columns, that its key clause
// was not read. Each is a note of its own, on a line of its own.
void noteCreated(const TokenList& line, size_t nameAt, bool nameInUse, bool noColumns,
                 size_t lowerCaseKey, const DBEngine& engine, Session& session) {
    const auto note = [&](Failure::Kind kind, size_t at) {
        reportFailure(Failure(kind, {}, at), line, engine, session);
    };
    if (nameInUse) {
        note(Failure::Kind::sharedName, nameAt);
    }
    if (noColumns) {
        note(Failure::Kind::noColumns, nameAt);
    }
    if (lowerCaseKey != 0) {
        note(Failure::Kind::lowerCaseKey, lowerCaseKey);
    }
}

}  // namespace

Outcome runCreate(TokenList& args, DBEngine& engine, Session& session) {
    TokenCursor cursor(args);
    if (!cursor.is(word::table)) {
        return fail(cursor, createNoTable, word::table);
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, createIncomplete, "the new table's name");
    }
    PRelation relation;
    const size_t nameAt = cursor.lineIndex();
    relation.setPRelation(std::string(cursor.take()));
    if (cursor.atEnd()) {
        // CREATE TABLE ; : the ";" was read as the name, and the name is missing.
        return failAt(cursor, createIncomplete, "the new table's name", nameAt,
                      Failure::Kind::nameMissing);
    }
    if (!cursor.is(word::openParen)) {
        // CREATE TABLE ( ... : the "(" was read as the name, which is missing.
        return relation.getName() == word::openParen
                   ? failAt(cursor, createNoParen, "the new table's name", nameAt,
                            Failure::Kind::nameMissing)
                   : fail(cursor, createNoParen, word::openParen);
    }
    cursor.skip();
    std::vector<Attribute> columns;
    std::optional<Malformed> error = readDefinitions(cursor, columns);
    size_t lowerCaseKey = 0;
    if (!error) {
        lowerCaseKey = session.explains() ? lowerCaseKeyAt(cursor) : 0;
        error = readKeyClause(cursor, columns);
    }
    if (error) {
        return failAt(cursor, error->message, error->expected, cursor.lineIndex() - error->back,
                      error->kind);
    }
    const bool nameInUse = session.explains() && !engine.findTables(relation.getName()).empty();
    const bool noColumns = columns.empty();
    // The table takes the name from a named query, which it forgets.
    const bool namedQuery = engine.findNamedQuery(relation.getName()) != nullptr;
    engine.createTable(relation.getName(), std::move(columns));
    cursor.rest();
    if (session.explains()) {
        noteCreated(args, nameAt, nameInUse, noColumns, lowerCaseKey, engine, session);
        if (namedQuery) {
            Failure note;
            note.kind = Failure::Kind::namedQueryDropped;
            note.token = nameAt;
            reportFailure(note, args, engine, session);
        }
    }
    return Outcome::goOn().withCatalogChanged();
}
