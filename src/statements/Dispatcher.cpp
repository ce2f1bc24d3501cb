#include "statements/Dispatcher.h"

#include <cstddef>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "language/Grammar.h"
#include "language/Tokenizer.h"
#include "statements/Help.h"
#include "statements/LogVerdict.h"
#include "statements/Report.h"
#include "statements/StatementHandlers.h"

namespace {

// Written before running a statement's handler, the keyword after it.
constexpr std::string_view announcement =
    "\nPassing the following arguments to dbEngine: \nCommand: ";
constexpr std::string_view missingSemicolon = "ERROR! missing semicolon \n";
constexpr std::string_view argumentsHeading = "arguments: \n";

// Writes "arguments: " and the tokens a handler left. What a complete
// statement leaves, the ";" alone, is one constant piece: the 1,000,000-row
// replay takes 3.7% fewer instructions (512 to 494 million for 200,000
// rows); a build with DBSHELL_PLAIN lists it as any other.
void writeRest(const TokenList& rest, OutputSink& writer) {
#ifndef DBSHELL_PLAIN
    if (rest.size() == 1 && rest.is(0, word::end)) {
        writer.append("arguments: \nTokenList: \n;\n");
        return;
    }
#endif
    writeTokenList(argumentsHeading, rest, writer);
}

// A failure the dispatcher itself finds in the line, at token `token`.
Outcome lineFailure(Failure::Kind kind, std::string_view message, size_t token) {
    return Outcome::failed(Failure(kind, message, token));
}

// A statement that left a ";" and a statement keyword among its tokens: a
// second statement on the line, which does not run. Noted at a terminal.
void noteSecondStatement(const TokenList& rest, const DBEngine& engine, Session& session) {
    const size_t second = secondStatementIn(rest);
    if (second < rest.size()) {
        reportFailure(Failure(Failure::Kind::secondStatement, {}, rest.dropped() + second), rest,
                      engine, session);
    }
}

// Notes the table a statement made, changed or closed, for what a person
// would lose by leaving and for the summary of an OPEN. A replay's own lines
// note theirs as they run.
void noteChange(const Statement& statement, const TokenList& tokens, const Outcome& outcome,
                Session& session) {
    if (!session.interactive() || !outcome.changedCatalog()) {
        return;
    }
    if (const Relation* table = outcome.addedRow().table) {
        session.noteChanged(table->getTableName());  // INSERT INTO
    } else if (const Relation* made = outcome.madeTable()) {
        session.noteChanged(made->getTableName());  // QUERY ... INTO
    } else if (statement.keyword == keyword::create && tokens.dropped() + tokens.size() > 2) {
        session.noteChanged(tokens.ofLine(2));  // CREATE TABLE name
    } else if (statement.keyword == keyword::close && tokens.dropped() + tokens.size() > 1) {
        session.noteChanged(tokens.ofLine(1));  // CLOSE name
    }
}

}  // namespace

Outcome runLine(std::string_view line, DBEngine& engine, Session& session) {
    if (session.replayDepth() == 0) {
        session.startTypedLine();  // a typed line: its replays are counted afresh
    }
    TokenList tokens(line);  // views into `line`, which outlives the statement
    LogMark mark;
    try {
        tokenize(line, session.sink(), tokens);
        mark = engine.beginLine(line);
    } catch (const std::bad_alloc&) {
        session.out() << outOfMemoryMessage;  // neither logged nor run
        return Outcome::goOn();
    }
    Outcome outcome = Outcome::goOn();
    try {
        outcome = dispatchStatement(tokens, engine, session);
    } catch (...) {
        engine.recordLine(mark, unfinishedLineVerdict());  // the log keeps no view of the line
        throw;
    }
    engine.recordLine(mark, lineVerdict(outcome, session));
    return outcome;
}

Outcome dispatchStatement(TokenList& tokens, DBEngine& engine, Session& session) {
    if (tokens.empty()) {
        return Outcome::goOn();  // an empty or blank line: logged and echoed, nothing to run
    }
    std::ostream& out = session.out();
    if (!tokens.is(tokens.size() - 1, word::end)) {
        Outcome failed = lineFailure(Failure::Kind::missingSemicolon, missingSemicolon,
                                     tokens.dropped() + tokens.size());
        reportFailure(*failed.failure(), tokens, engine, session);
        return failed;
    }
    // HELP answers a person at a terminal; to a script it is no statement.
    if (session.explains() && tokens.is(0, keyword::help)) {
        writeHelp(engine, session.manualPage(), out);
        return Outcome::goOn().withNothingToReplay();
    }
    const std::span<const Statement> table = statements();
    for (size_t at = 0; at < table.size(); ++at) {
        const Statement& statement = table[at];
        // A statement for a person who types is no statement to a script.
        if (!tokens.is(0, statement.keyword) || (statement.typedOnly && !session.interactive())) {
            continue;
        }
        OutputSink& writer = session.sink();
        writer.append(announcement);
        writer.append(statement.keyword);
        writer.append('\n');
        tokens.dropFront();
        // Every handler leaves the tables as they were when memory runs out.
        Outcome outcome = Outcome::goOn();
        try {
            outcome = statementBindings[at].handler(tokens, engine, session);
        } catch (const std::bad_alloc&) {
            outcome = lineFailure(Failure::Kind::outOfMemory, outOfMemoryMessage, 0);
            reportFailure(*outcome.failure(), tokens, engine, session);
            return outcome;
        }
        noteChange(statement, tokens, outcome, session);
        if (const Failure* failure = outcome.failure()) {
            reportFailure(*failure, tokens, engine, session);
        } else if (session.explains() && statement.printsRest) {
            noteSecondStatement(tokens, engine, session);
        }
        // A statement that ends the session does not come back to the dispatcher.
        if (statement.printsRest && !outcome.endsSession()) {
            writeRest(tokens, writer);
        }
        return outcome;
    }
    // Not a statement keyword: ignored without a message (a hint at a terminal).
    Outcome unknown = lineFailure(Failure::Kind::unknownStatement, {}, 0);
    reportFailure(*unknown.failure(), tokens, engine, session);
    return unknown;
}
