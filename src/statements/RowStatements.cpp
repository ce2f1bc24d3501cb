#include "statements/RowStatements.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/OutputChannel.h"
#include "statements/Grammar.h"
#include "statements/Messages.h"
#include "statements/ParsedRecords.h"
#include "statements/Report.h"
#include "statements/TokenCursor.h"
#include "statements/Values.h"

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

// Ends a value failure at the cursor's front token: the message (`problem`,
// then the list of the types the table expects) and the outcome. A script
// ends with status 1; a person at a terminal keeps the session.
Outcome failValue(TokenCursor& cursor, const Relation& table, Session& session, Failure::Kind kind,
                  std::string_view problem, int32_t column, std::string_view expected) {
    Failure why;
    why.kind = kind;
    why.message += problem;
    why.message += "The values should be: ";
    for (const Attribute& each : table.viewAttributes()) {
        why.message += each.getTypeLabel();
        why.message += '\n';
    }
    why.token = cursor.lineIndex();
    why.expected = expected;
    why.column = column;
    why.columnCount = table.viewAttributes().size();
    if (column < static_cast<int32_t>(why.columnCount)) {
        const Attribute& each = table.viewAttributes()[static_cast<size_t>(column)];
        why.columnName = each.getName();
        why.columnType = each.getTypeLabel();
    }
    cursor.rest();
    return session.interactive() ? Outcome::failed(std::move(why))
                                 : Outcome::failedAndEnds(std::move(why), 1);
}

constexpr std::string_view wantsQuoted = "a quoted value";
constexpr std::string_view wantsUnquoted = "an unquoted value";

// Reads one value per column of `table` into `cells` (one per column), each
// optionally followed by ",", and checks the ")" after them, which is left
// unconsumed. A value is a string when it begins with a double quote, an
// integer otherwise. The cells are views into the line. Gives the failed
// outcome when the values do not fit.
std::optional<Outcome> readValues(TokenCursor& cursor, const Relation& table, Session& session,
                                  std::span<std::string_view> cells) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    std::string_view* cell = cells.data();
    const Attribute* const first = columns.data();
    const Attribute* const last = first + columns.size();
    for (const Attribute* column = first; column != last; ++column) {
        if (cursor.atEnd()) {
            return fail(cursor, insertIncomplete,
                        column->isIntegerType() ? wantsUnquoted : wantsQuoted);
        }
        const std::string_view value = cursor.front();
        const bool isString = isStringValue(value);
        if (column->isIntegerType() == isString) {
            const auto index = static_cast<int32_t>(column - first);
            return isString ? failValue(cursor, table, session, Failure::Kind::stringValue,
                                        stringForInteger, index, wantsUnquoted)
                            : failValue(cursor, table, session, Failure::Kind::integerValue,
                                        integerForString, index, wantsQuoted);
        }
        *cell++ = isString ? cellText(value) : value;
        cursor.skip();
        if (cursor.is(word::comma)) {
            cursor.skip();
        }
    }
    if (cursor.atEnd()) {
        return fail(cursor, insertIncomplete, word::close);
    }
    if (!cursor.is(word::close)) {
        const std::string problem = "Too many values trying to be inserted. Only insert " +
                                    std::to_string(columns.size()) + " values.";
        return failValue(cursor, table, session, Failure::Kind::tooManyValues, problem,
                         static_cast<int32_t>(columns.size()), word::close);
    }
    return std::nullopt;
}

// --- UPDATE and DELETE -----------------------------------------------------------

constexpr std::string_view updateNoSet = "Syntax error! 1";
constexpr std::string_view updateNoEquals = "Syntax error! 2";
constexpr std::string_view updateIncomplete = "Syntax error! 3";
constexpr std::string_view deleteNoFrom = "Syntax error!";
constexpr std::string_view deleteIncomplete = "Syntax error! 1";

// Reads an optional condition WHERE ( groups ) into `comparison`; a
// group is left operand, right operand, operator, and the last group wins.
// The closing ")" is left unconsumed. Gives false when a group would run past
// the end of the list.
bool readCondition(TokenCursor& cursor, PComparison& comparison) {
    if (!(cursor.is(word::where) && cursor.is(word::open, 1))) {
        return true;  // no condition
    }
    cursor.skip(2);
    while (!cursor.is(word::close)) {
        if (cursor.remaining() < 3) {
            return false;
        }
        POperand left;
        POperand right;
        POp op;
        left.setPOperand(std::string(cursor.take()));
        right.setPOperand(std::string(cursor.take()));
        op.setPOp(std::string(cursor.take()));
        comparison.setPComparison(left.getPOperand(), op.getPOp(), right.getPOperand());
    }
    return true;
}

// Reads UPDATE's assignments "(" name "=" value, optional ",", ... ")" into
// `assignment` and `value`, the last one staying, as UPDATE changes nothing
// yet: a line of millions of assignments needs no memory for them. A name
// without "=" is reported as a warning, and the token after it is read as the
// next name. Gives false when the list ends inside them.
bool readAssignments(TokenCursor& cursor, const TokenList& line, const DBEngine& engine,
                     Session& session, PAttribute& assignment, std::string& value) {
    if (!cursor.is(word::open)) {
        return true;  // no assignment list
    }
    cursor.skip();
    while (!cursor.is(word::close)) {
        if (cursor.atEnd()) {
            return false;
        }
        assignment.setPAttributeName(std::string(cursor.take()));
        if (!cursor.is(word::equals)) {
            if (cursor.atEnd()) {
                return false;
            }
            Failure warning;
            warning.message = std::string(updateNoEquals) + '\n';
            warning.token = cursor.lineIndex();
            warning.expected = word::equals;
            reportFailure(warning, line, engine, session);
            continue;
        }
        cursor.skip();
        if (cursor.atEnd()) {
            return false;
        }
        value = cursor.take();
        if (cursor.is(word::comma)) {
            cursor.skip();
        }
    }
    cursor.skip();  // the ")" closing the assignments
    return true;
}

constexpr std::string_view wantsTableName = "a table name";
constexpr std::string_view wantsCondition = "a condition of two operands and an operator, or )";
constexpr std::string_view wantsAssignment = "an assignment of a column, = and a value, or )";

}  // namespace

Outcome insertCMD(TokenList& args, DBEngine& engine, Session& session) {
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
        return failMissingTable(cursor);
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
        return failAt(cursor, insertRelationForm,
                      "( and the values: rows taken from a table are not yet implemented",
                      cursor.lineIndex() - 1);
    }
    if (!cursor.is(word::open)) {
        return fail(cursor, insertNoParen, word::open);
    }
    cursor.skip();

    // The row goes from the line straight into the tables: its cells are
    // views into the line, kept in the session's room until the line is logged.
    std::vector<std::string_view>& cells = session.rowCells();
    cells.resize(table.viewAttributes().size());
    if (std::optional<Outcome> failed = readValues(cursor, table, session, cells)) {
        return std::move(*failed);
    }
    // Tables of the name but of another width refuse the row, each with the message.
    for (size_t refused = engine.insertRow(tables, cells); refused > 0; --refused) {
        StreamWriter(session.out()).append(messageFor(TableChange::sizesDiffer));
    }
    cursor.skip();
    cursor.rest();
    return Outcome::goOn().withAddedRow(AddedRow{&table, table.getRowCount() - 1, cells});
}

Outcome updateCMD(TokenList& args, DBEngine& engine, Session& session) {
    TokenCursor cursor(args);
    if (cursor.atEnd()) {
        return fail(cursor, updateIncomplete, wantsTableName);
    }
    const size_t nameAt = cursor.lineIndex();
    PRelation relation{std::string(cursor.take())};
    if (cursor.atEnd()) {
        // UPDATE ; : the ";" was read as the name, and the name is missing.
        return failAt(cursor, updateIncomplete, wantsTableName, nameAt);
    }
    if (!cursor.is(word::set)) {
        return fail(cursor, updateNoSet, word::set);
    }
    cursor.skip();
    PAttribute assignment;
    std::string value;
    if (!readAssignments(cursor, args, engine, session, assignment, value)) {
        return fail(cursor, updateIncomplete, wantsAssignment);
    }
    PComparison condition;
    if (!readCondition(cursor, condition)) {
        return fail(cursor, updateIncomplete, wantsCondition);
    }
    cursor.rest();
    return Outcome::goOn();
}

Outcome deleteCMD(TokenList& args, DBEngine& /*engine: parsed only*/, Session& /*session*/) {
    TokenCursor cursor(args);
    if (!cursor.is(word::from)) {
        return fail(cursor, deleteNoFrom, word::from);
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, deleteIncomplete, wantsTableName);
    }
    const size_t nameAt = cursor.lineIndex();
    PRelation relation{std::string(cursor.take())};
    if (cursor.atEnd()) {
        // DELETE FROM ; : the ";" was read as the name, and the name is missing.
        return failAt(cursor, deleteIncomplete, wantsTableName, nameAt);
    }
    PComparison condition;
    if (!readCondition(cursor, condition)) {
        return fail(cursor, deleteIncomplete, wantsCondition);
    }
    cursor.rest();
    return Outcome::goOn();
}
