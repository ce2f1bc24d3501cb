#include "statements/Dispatcher.h"

#include <new>
#include <string_view>
#include <utility>

#include "io/StreamWriter.h"
#include "statements/Grammar.h"
#include "statements/Report.h"
#include "statements/Tokenizer.h"

namespace {

// Written before running a statement's handler, the keyword after it.
constexpr std::string_view announcement =
    "\nPassing the following arguments to dbEngine: \nCommand: ";
constexpr std::string_view missingSemicolon = "ERROR! missing semicolon \n";
constexpr std::string_view argumentsHeading = "arguments: \n";

}  // namespace

Outcome parse(std::string_view line, DBEngine& engine, Session& session) {
    if (session.replayDepth() == 0) {
        session.startTypedLine();  // a typed line: its replays are counted afresh
    }
    TokenList tokens(line);  // views into `line`, which outlives the statement
    try {
        tokenize(line, session.out(), tokens);
        // Logged before dispatch, so a SAVE finds itself as the last entry.
        engine.storeCommands(line);
    } catch (const std::bad_alloc&) {
        session.out() << outOfMemoryMessage;  // neither logged nor run
        return Outcome::goOn();
    }
    return par_line(tokens, engine, session);
}

Outcome par_line(TokenList& tokens, DBEngine& engine, Session& session) {
    if (tokens.empty()) {
        return Outcome::goOn();  // an empty or blank line: logged and echoed, nothing to run
    }
    std::ostream& out = session.out();
    if (!tokens.is(tokens.size() - 1, word::end)) {
        StreamWriter(out).append(missingSemicolon);
        return Outcome::goOn();
    }
    for (const Statement& statement : statements()) {
        if (!tokens.is(0, statement.keyword)) {
            continue;
        }
        {
            StreamWriter writer(out);
            writer.append(announcement);
            writer.append(statement.keyword);
            writer.append('\n');
        }
        tokens.dropFront();
        // Every handler leaves the tables as they were when memory runs out.
        try {
            Outcome outcome = statement.handler(tokens, engine, session);
            if (const Failure* failure = outcome.failure()) {
                reportFailure(*failure, tokens, session);
            }
            // A statement that ends the session does not come back to the dispatcher.
            if (statement.printsRest && !outcome.endsSession()) {
                writeTokenList(argumentsHeading, tokens, out);
            }
            return outcome;
        } catch (const std::bad_alloc&) {
            out << outOfMemoryMessage;
            return Outcome::goOn();
        }
    }
    return Outcome::goOn();  // not a statement keyword: ignored without a message
}
