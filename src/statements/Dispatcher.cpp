#include "statements/Dispatcher.h"

#include <array>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

#include "io/OutputChannel.h"
#include "statements/CatalogStatements.h"
#include "statements/CreateStatement.h"
#include "statements/RowStatements.h"
#include "statements/Tokenizer.h"

namespace {

using Handler = HandlerResult (*)(TokenList&, DBEngine&, Session&);

struct Statement {
    std::string_view keyword;
    Handler handler;
    bool printsRest;  //!< the dispatcher prints the tokens the handler gives back
};

// In the order the dispatcher tests them.
constexpr Statement statements[] = {
    {"INSERT", insertCMD, true}, {"CREATE", createCMD, true}, {"DELETE", deleteCMD, true},
    {"UPDATE", updateCMD, true}, {"SHOW", showCMD, false},    {"EXIT", exitCMD, false},
    {"OPEN", openCMD, false},    {"SAVE", saveCMD, false},    {"CLOSE", closeCMD, false},
};

// The announcement written before running statements[i]'s handler, built
// once so that it is written in one piece.
const std::string& announcementOf(size_t i) {
    static const std::array<std::string, std::size(statements)> texts = [] {
        std::array<std::string, std::size(statements)> built;
        for (size_t k = 0; k < built.size(); ++k) {
            built[k] = "\nPassing the following arguments to dbEngine: \nCommand: ";
            built[k] += statements[k].keyword;
            built[k] += '\n';
        }
        return built;
    }();
    return texts[i];
}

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
    if (!tokens.is(tokens.size() - 1, ";")) {
        StreamWriter(out).append(missingSemicolon);
        return Outcome::goOn();
    }
    for (size_t i = 0; i < std::size(statements); ++i) {
        const Statement& statement = statements[i];
        if (!tokens.is(0, statement.keyword)) {
            continue;
        }
        StreamWriter(out).append(announcementOf(i));
        tokens.dropFront();
        // Every handler leaves the tables as they were when memory runs out.
        try {
            HandlerResult result = statement.handler(tokens, engine, session);
            // A statement that ends the session does not come back to the dispatcher.
            if (statement.printsRest && !result.outcome.endsSession()) {
                writeTokenList(argumentsHeading, *result.rest, out);
            }
            return result.outcome;
        } catch (const std::bad_alloc&) {
            out << outOfMemoryMessage;
            return Outcome::goOn();
        }
    }
    return Outcome::goOn();  // not a statement keyword: ignored without a message
}
