#include "statements/RowStatements.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/Messages.h"
#include "language/Grammar.h"
#include "language/TokenCursor.h"
#include "statements/Report.h"
#include "storage/Values.h"

namespace {

// --- INSERT INTO ---------------------------------------------------------------

constexpr std::string_view insertNoInto = "Syntax error! 1";
// "Syntax error! 2" stands both for a missing VALUES FROM and, after "Syntax
// error! 3", for the values that do not start with "(": users know the pair.
constexpr std::string_view insertNoValuesFrom = "Syntax error! 2";
constexpr std::string_view insertNoParen = "Syntax error! 3\nSyntax error! 2";
constexpr std::string_view insertIncomplete = "Syntax error! 4";  // values run past the end
constexpr std::string_view insertRelationForm = "Not yet implemented.";
constexpr std::string_view stringForInteger = "Incorrect type matching. Tried to insert string.\n";
constexpr std::string_view integerForString = "Incorrect type matching. Tried to insert integer.\n";

// What a hint needs to count the values a line gives and to find a value
// that blanks split: where the row's values begin in the line, and the first
// value that opened a quote it did not close (as "Fish does in "Fish Cake").
struct ValuesRead {
    const TokenList* line = nullptr;
    size_t first = 0;      //!< the index in the line of the first value
    size_t openQuote = 0;  //!< a value with an unclosed quote, or 0
};

// Fills in how many values the line gives (the tokens from the first value up
// to the first ")", or the ";" that ends the line, not counting ","), and the
// tokens of a quoted value that blanks split: the value that opened its quote
// and the first token after it that closes one.
void describeValues(Failure::ValueFacts& facts, const ValuesRead& read) {
    const TokenList& line = *read.line;
    const size_t count = line.dropped() + line.size();
    for (size_t k = read.first; k < count && line.ofLine(k) != word::closeParen; ++k) {
        if (k + 1 == count && line.ofLine(k) == word::end) {
            break;
        }
        facts.valuesGiven += line.ofLine(k) == word::comma ? 0U : 1U;
    }
    if (read.openQuote == 0) {
        return;
    }
    for (size_t k = read.openQuote + 1; k < count && line.ofLine(k) != word::closeParen; ++k) {
        const std::string_view token = line.ofLine(k);
        if (token.find('"') != std::string_view::npos) {
            if (token.front() != '"' && token.back() == '"') {
                facts.splitFrom = read.openQuote;
                facts.splitTo = k;
            }
            return;
        }
    }
}

// Ends a value failure at the cursor's front token: the message (`problem`,
// then the list of the types the table expects) and the outcome. A script
// ends with status 1; a person at a terminal keeps the session.
Outcome failValue(TokenCursor& cursor, const Relation& table, Session& session, Failure::Kind kind,
                  std::string_view problem, int32_t column, std::string_view expected,
                  const ValuesRead& read) {
    Failure why(kind, problem, cursor.lineIndex(), expected);
    why.message += "The values should be: ";
    for (const Attribute& each : table.viewAttributes()) {
        why.message += each.getTypeLabel();
        why.message += '\n';
    }
    Failure::ValueFacts& facts = why.values();
    facts.column = column;
    facts.columnCount = table.viewAttributes().size();
    if (column < static_cast<int32_t>(facts.columnCount)) {
        const Attribute& each = table.viewAttributes()[static_cast<size_t>(column)];
        facts.columnName = each.getName();
        facts.columnType = each.getTypeLabel();
    }
    describeValues(facts, read);
    cursor.rest();
    return session.interactive() ? Outcome::failed(std::move(why))
                                 : Outcome::failedAndEnds(std::move(why), 1);
}

// Ends the statement when the values run past the end of the line: "Syntax
// error! 4", with the counts a hint needs.
Outcome failRunOut(TokenCursor& cursor, const Relation& table, std::string_view expected,
                   const ValuesRead& read) {
    Outcome failed = fail(cursor, insertIncomplete, expected);
    Failure why = *failed.failure();
    why.kind = Failure::Kind::valueCount;
    why.values().columnCount = table.viewAttributes().size();
    describeValues(why.values(), read);
    return Outcome::failed(std::move(why));
}

constexpr std::string_view wantsQuoted = "a quoted value";
constexpr std::string_view wantsUnquoted = "an unquoted value";

// Reads one value per column of `table` into `cells` (one per column), each
// optionally followed by ",", and checks the ")" after them, which is left
// unconsumed. `line` is the list the cursor reads. A value is a string when it begins with a double
// quote, an integer otherwise. The cells are views into the line. Gives the failed outcome when the
// values do not fit. `rowForm` tells whether the values are written as the row's line writes them:
// a "," between each two and none after the last, and each string value its cell in quotes; and
// `valueBytes` gets the bytes of the value tokens.
std::optional<Outcome> readValues(TokenCursor& cursor, const TokenList& line, const Relation& table,
                                  Session& session, std::span<std::string_view> cells,
                                  bool& rowForm, size_t& valueBytes) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    std::string_view* cell = cells.data();
    const Attribute* const first = columns.data();
    const Attribute* const last = first + columns.size();
    ValuesRead read;
    read.line = &line;
    read.first = cursor.lineIndex();
    for (const Attribute* column = first; column != last; ++column) {
        if (cursor.atEnd()) {
            return failRunOut(cursor, table, column->isIntegerType() ? wantsUnquoted : wantsQuoted,
                              read);
        }
        const std::string_view value = cursor.front();
        const bool isString = isStringValue(value);
        if (column->isIntegerType() == isString) {
            const auto index = static_cast<int32_t>(column - first);
            return isString ? failValue(cursor, table, session, Failure::Kind::stringValue,
                                        stringForInteger, index, wantsUnquoted, read)
                            : failValue(cursor, table, session, Failure::Kind::integerValue,
                                        integerForString, index, wantsQuoted, read);
        }
        if (isString && read.openQuote == 0 && value.rfind('"') == 0) {
            read.openQuote = cursor.lineIndex();  // "Fish: a quote left open
        }
        *cell = isString ? cellText(value) : value;
        rowForm = rowForm && (!isString || cell->size() + 2 == value.size());
        valueBytes += value.size();
        ++cell;
        cursor.skip();
        const bool comma = cursor.is(word::comma);
        rowForm = rowForm && comma == (column + 1 != last);
        if (comma) {
            cursor.skip();
        }
    }
    if (cursor.atEnd()) {
        return failRunOut(cursor, table, word::closeParen, read);
    }
    if (!cursor.is(word::closeParen)) {
        const std::string problem = "Too many values trying to be inserted. Only insert " +
                                    std::to_string(columns.size()) + " values.";
        return failValue(cursor, table, session, Failure::Kind::tooManyValues, problem,
                         static_cast<int32_t>(columns.size()), word::closeParen, read);
    }
    return std::nullopt;
}

// --- UPDATE and DELETE -----------------------------------------------------------

constexpr std::string_view updateNoSet = "Syntax error! 1";
constexpr std::string_view updateNoEquals = "Syntax error! 2";
constexpr std::string_view updateIncomplete = "Syntax error! 3";
constexpr std::string_view deleteNoFrom = "Syntax error!";
constexpr std::string_view deleteIncomplete = "Syntax error! 1";

// Reads an optional condition WHERE ( groups ), each group a left operand, a
// right operand and an operator, and keeps none of it, as UPDATE and DELETE
// change nothing yet. The closing ")" is left unconsumed. Gives false when a
// group would run past the end of the list.
bool readCondition(TokenCursor& cursor) {
    if (!(cursor.is(word::where) && cursor.is(word::openParen, 1))) {
        return true;  // no condition
    }
    cursor.skip(2);
    while (!cursor.is(word::closeParen)) {
        if (cursor.remaining() < 3) {
            return false;
        }
        cursor.skip(3);
    }
    return true;
}

// Reads UPDATE's assignments "(" name "=" value, optional ",", ... ")", and
// keeps none of them, as UPDATE changes nothing yet: a line of millions of
// assignments needs no memory for them. A name without "=" is reported as a
// warning, and the token after it is read as the next name, and `warned`
// set. Gives false when the list ends inside them. Only the first warning's
// hint shows the line mended: mending it again for each would make a line
// of many such warnings take time as its length times their number.
bool readAssignments(TokenCursor& cursor, const TokenList& line, const DBEngine& engine,
                     Session& session, bool& warned) {
    if (!cursor.is(word::openParen)) {
        return true;  // no assignment list
    }
    cursor.skip();
    while (!cursor.is(word::closeParen)) {
        if (cursor.atEnd()) {
            return false;
        }
        cursor.skip();  // the column's name
        if (!cursor.is(word::equals)) {
            if (cursor.atEnd()) {
                return false;
            }
            const Failure warning(Failure::Kind::syntax, std::string(updateNoEquals) + '\n',
                                  cursor.lineIndex(), word::equals);
            reportFailure(warning, line, engine, session, !warned);
            warned = true;
            continue;
        }
        cursor.skip();
        if (cursor.atEnd()) {
            return false;
        }
        cursor.skip();  // the value
        if (cursor.is(word::comma)) {
            cursor.skip();
        }
    }
    cursor.skip();  // the ")" closing the assignments
    return true;
}

constexpr std::string_view wantsTableName = "a table name";

// UPDATE and DELETE are read and checked, and change nothing: a person at a
// terminal is told so once in the session, after the first that is read
// whole.
void noteChangesNothing(const TokenList& line, const DBEngine& engine, Session& session) {
    if (session.explains() && session.firstUnchangingStatement()) {
        reportFailure(Failure(Failure::Kind::changesNothing), line, engine, session);
    }
}
constexpr std::string_view wantsCondition = "a condition of two operands and an operator, or )";
constexpr std::string_view wantsAssignment = "an assignment of a column, = and a value, or )";

}  // namespace

Outcome runInsert(TokenList& args, DBEngine& engine, Session& session) {
    TokenCursor cursor(args);
    if (!cursor.is(word::into)) {
        return fail(cursor, insertNoInto, word::into);
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, insertIncomplete, wantsTableName);
    }
    // The lookup comes first: a missing table is reported even when the rest
    // is malformed, and then the statement stops. The values are checked
    // against the first table of the name; every table of it gets the row.
    const std::span<Relation* const> tables = engine.findTables(cursor.front());
    if (tables.empty()) {
        return failMissingTable(cursor, cursor.is(word::values) && cursor.is(word::from, 1));
    }
    const Relation& table = *tables.front();
    cursor.skip();
    if (!cursor.is(word::values)) {
        return fail(cursor, insertNoValuesFrom, word::values);
    }
    if (!cursor.is(word::from, 1)) {
        return fail(cursor, insertNoValuesFrom, word::from, 1);
    }
    cursor.skip(2);
    if (cursor.is(word::relation)) {
        cursor.skip();
        Outcome failed = failAt(cursor, insertRelationForm, word::openParen, cursor.lineIndex() - 1,
                                Failure::Kind::relationValues);
        Failure why = *failed.failure();
        why.values().columnCount = table.viewAttributes().size();
        return Outcome::failed(std::move(why));
    }
    if (!cursor.is(word::openParen)) {
        return fail(cursor, insertNoParen, word::openParen);
    }
    cursor.skip();

    // The row goes from the line straight into the tables: its cells are
    // views into the line, kept in the session's room until the line is logged.
    std::vector<std::string_view>& cells = session.rowCells();
    cells.resize(table.viewAttributes().size());
    bool rowForm = true;
    size_t valueBytes = 0;
    if (std::optional<Outcome> failed =
            readValues(cursor, args, table, session, cells, rowForm, valueBytes)) {
        return std::move(*failed);
    }
    // The line is the row's own line when its tokens are the row line's, in
    // order (the words, the name, the values in the row's form, ")" and the
    // ";" last), and it is as long: every token is then followed by one
    // white space character but the last, and the tokenizer saw no other than
    // blanks. A table without columns has no row line.
    const bool lineIsRowLine = rowForm && !cells.empty() && cursor.remaining() == 2 &&
                               args.blanksOnly() &&
                               args.text().size() == rowLineLength(table, valueBytes);
    // Tables of the name but of another width refuse the row, each with the message.
    for (size_t refused = engine.insertRow(tables, cells); refused > 0; --refused) {
        reportFailure(Failure(Failure::Kind::plain, messageFor(TableChange::sizesDiffer)), args,
                      engine, session);
    }
    cursor.skip();
    cursor.rest();
    return Outcome::goOn().withAddedRow(
        AddedRow{&table, table.getRowCount() - 1, cells, lineIsRowLine});
}

Outcome runUpdate(TokenList& args, DBEngine& engine, Session& session) {
    TokenCursor cursor(args);
    if (cursor.atEnd()) {
        return fail(cursor, updateIncomplete, wantsTableName);
    }
    const size_t nameAt = cursor.lineIndex();
    const std::string_view name = cursor.take();
    if (cursor.atEnd()) {
        // UPDATE ; : the ";" was read as the name, and the name is missing.
        return failAt(cursor, updateIncomplete, wantsTableName, nameAt, Failure::Kind::nameMissing);
    }
    if (!cursor.is(word::set)) {
        // UPDATE SET ... : SET was read as the name, which is missing.
        return name == word::set
                   ? failAt(cursor, updateNoSet, wantsTableName, nameAt, Failure::Kind::nameMissing)
                   : fail(cursor, updateNoSet, word::set);
    }
    cursor.skip();
    bool warned = false;
    if (!readAssignments(cursor, args, engine, session, warned)) {
        return fail(cursor, updateIncomplete, wantsAssignment);
    }
    if (!readCondition(cursor)) {
        return fail(cursor, updateIncomplete, wantsCondition);
    }
    cursor.rest();
    noteChangesNothing(args, engine, session);
    return Outcome::goOn().withWarning(warned);
}

Outcome runDelete(TokenList& args, DBEngine& engine, Session& session) {
    TokenCursor cursor(args);
    if (!cursor.is(word::from)) {
        return fail(cursor, deleteNoFrom, word::from);
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, deleteIncomplete, wantsTableName);
    }
    const size_t nameAt = cursor.lineIndex();
    cursor.skip();  // the table's name, which is not looked up
    if (cursor.atEnd()) {
        // DELETE FROM ; : the ";" was read as the name, and the name is missing.
        return failAt(cursor, deleteIncomplete, wantsTableName, nameAt, Failure::Kind::nameMissing);
    }
    if (!readCondition(cursor)) {
        return fail(cursor, deleteIncomplete, wantsCondition);
    }
    cursor.rest();
    noteChangesNothing(args, engine, session);  // the table is not looked at
    return Outcome::goOn();
}
