#include "statements/RowStatements.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "statements/ParsedRecords.h"
#include "statements/TokenCursor.h"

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

bool isStringValue(std::string_view token) {
    return !token.empty() && token.front() == '"';
}

// The cell of a string value: the text between the opening quote and the
// last quote of the token, or all after the opening quote when it is the only one.
std::string_view cellText(std::string_view token) {
    const size_t lastQuote = token.rfind('"');
    return lastQuote == 0 ? token.substr(1) : token.substr(1, lastQuote - 1);
}

// Ends a value failure, whose own message is written: lists the types the
// table expects and gives the outcome. A script ends with status 1; a person
// at a terminal keeps the session.
HandlerResult failValues(TokenCursor& cursor, const Relation& table, Session& session) {
    std::ostream& out = session.out();
    out << "The values should be: ";
    for (const Attribute& column : table.viewAttributes()) {
        out << column.getTypeLabel() << '\n';
    }
    return {cursor.rest(), session.interactive() ? Outcome::goOn() : Outcome::end(1)};
}

// Reads one value per column of `table` into `cells` (one per column), each
// optionally followed by ",", and checks the ")" after them, which is left
// unconsumed. A value is a string when it begins with a double quote, an
// integer otherwise. The cells are views into the line. Gives the handler's
// result when the values do not fit.
std::optional<HandlerResult> readValues(TokenCursor& cursor, const Relation& table,
                                        Session& session, std::span<std::string_view> cells) {
    const std::vector<Attribute>& columns = table.viewAttributes();
    std::string_view* cell = cells.data();
    for (const Attribute& column : columns) {
        if (cursor.atEnd()) {
            return fail(cursor, session, insertIncomplete);
        }
        const bool isString = isStringValue(cursor.front());
        if (column.isIntegerType()) {
            if (isString) {
                session.out() << stringForInteger;
                return failValues(cursor, table, session);
            }
            *cell++ = cursor.take();
        } else {
            if (!isString) {
                session.out() << integerForString;
                return failValues(cursor, table, session);
            }
            *cell++ = cellText(cursor.take());
        }
        if (cursor.is(",")) {
            cursor.skip();
        }
    }
    if (cursor.atEnd()) {
        return fail(cursor, session, insertIncomplete);
    }
    if (!cursor.is(")")) {
        session.out() << "Too many values trying to be inserted. Only insert " << columns.size()
                      << " values.";
        return failValues(cursor, table, session);
    }
    return std::nullopt;
}

// --- UPDATE and DELETE -----------------------------------------------------------

constexpr std::string_view updateNoSet = "Syntax error! 1";
constexpr std::string_view updateNoEquals = "Syntax error! 2";
constexpr std::string_view updateIncomplete = "Syntax error! 3";
constexpr std::string_view deleteNoFrom = "Syntax error!";
constexpr std::string_view deleteIncomplete = "Syntax error! 1";

// Reads an optional condition "WHERE" "(" groups ")" into `comparison`; a
// group is left operand, right operand, operator, and the last group wins.
// The closing ")" is left unconsumed. Gives false when a group would run past
// the end of the list.
bool readCondition(TokenCursor& cursor, PComparison& comparison) {
    if (!(cursor.is("WHERE") && cursor.is("(", 1))) {
        return true;  // no condition
    }
    cursor.skip(2);
    while (!cursor.is(")")) {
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
// without "=" is reported, and the token after it is read as the next name.
// Gives false when the list ends inside them.
bool readAssignments(TokenCursor& cursor, Session& session, PAttribute& assignment,
                     std::string& value) {
    if (!cursor.is("(")) {
        return true;  // no assignment list
    }
    cursor.skip();
    while (!cursor.is(")")) {
        if (cursor.atEnd()) {
            return false;
        }
        assignment.setPAttributeName(std::string(cursor.take()));
        if (!cursor.is("=")) {
            if (cursor.atEnd()) {
                return false;
            }
            session.out() << updateNoEquals << '\n';
            continue;
        }
        cursor.skip();
        if (cursor.atEnd()) {
            return false;
        }
        value = cursor.take();
        if (cursor.is(",")) {
            cursor.skip();
        }
    }
    cursor.skip();  // the ")" closing the assignments
    return true;
}

}  // namespace

HandlerResult insertCMD(TokenList& args, DBEngine& engine, Session& session) {
    TokenCursor cursor(args);
    if (!cursor.is("INTO")) {
        return fail(cursor, session, insertNoInto);
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, session, insertIncomplete);
    }
    // The lookup comes first: a missing table is reported even when the rest
    // is malformed, and then the statement stops. The values are checked
    // against the first table of the name; every table of it gets the row.
    const std::span<Relation* const> tables = engine.getTablesFromName(cursor.front());
    if (tables.empty()) {
        return cursor.rest();
    }
    const Relation& table = *tables.front();
    cursor.skip();
    if (!(cursor.is("VALUES") && cursor.is("FROM", 1))) {
        return fail(cursor, session, insertNoValuesFrom);
    }
    cursor.skip(2);
    if (cursor.is("RELATION")) {
        cursor.skip();
        return fail(cursor, session, insertRelationForm);
    }
    if (!cursor.is("(")) {
        return fail(cursor, session, insertNoParen);
    }
    cursor.skip();

    // The row goes from the line straight into the tables: its cells are
    // views into the line, held in a list kept from one INSERT to the next.
    static thread_local std::vector<std::string_view> cells;
    cells.resize(table.viewAttributes().size());
    if (std::optional<HandlerResult> failed = readValues(cursor, table, session, cells)) {
        return *failed;
    }
    engine.insertRow(tables, cells);
    cursor.skip();
    return cursor.rest();
}

HandlerResult updateCMD(TokenList& args, DBEngine& /*engine: parsed only*/, Session& session) {
    TokenCursor cursor(args);
    if (cursor.atEnd()) {
        return fail(cursor, session, updateIncomplete);
    }
    PRelation relation{std::string(cursor.take())};
    if (cursor.atEnd()) {
        return fail(cursor, session, updateIncomplete);
    }
    if (!cursor.is("SET")) {
        return fail(cursor, session, updateNoSet);
    }
    cursor.skip();
    PAttribute assignment;
    std::string value;
    if (!readAssignments(cursor, session, assignment, value)) {
        return fail(cursor, session, updateIncomplete);
    }
    PComparison condition;
    if (!readCondition(cursor, condition)) {
        return fail(cursor, session, updateIncomplete);
    }
    return cursor.rest();
}

HandlerResult deleteCMD(TokenList& args, DBEngine& /*engine: parsed only*/, Session& session) {
    TokenCursor cursor(args);
    if (!cursor.is("FROM")) {
        return fail(cursor, session, deleteNoFrom);
    }
    cursor.skip();
    if (cursor.atEnd()) {
        return fail(cursor, session, deleteIncomplete);
    }
    PRelation relation{std::string(cursor.take())};
    if (cursor.atEnd()) {
        return fail(cursor, session, deleteIncomplete);  // DELETE FROM ; : ";" read as the name
    }
    PComparison condition;
    if (!readCondition(cursor, condition)) {
        return fail(cursor, session, deleteIncomplete);
    }
    return cursor.rest();
}
