#include "statements/CatalogStatements.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "statements/Grammar.h"
#include "statements/Messages.h"
#include "statements/ParsedRecords.h"
#include "statements/Replay.h"
#include "statements/Report.h"
#include "statements/TableDisplay.h"
#include "statements/TokenCursor.h"

namespace {

constexpr size_t showLimit = 3;  // SHOW and CLOSE let one surplus token pass
constexpr size_t closeLimit = 3;
constexpr size_t saveLimit = 2;
constexpr size_t openLimit = 2;

// Warns with "Syntax error!" when the list holds more than `limit` tokens and
// gives the first token, whatever it is, as the statement's name. An empty
// list, which only a direct call can pass, has no name.
std::optional<std::string> nameArgument(const TokenList& args, size_t limit, const DBEngine& engine,
                                        Session& session) {
    if (args.size() > limit || args.empty()) {
        Failure warning;
        warning.message = "Syntax error!\n";
        // Where the list should have ended: the surplus starts there.
        warning.token = args.dropped() + std::min(args.size(), limit - 1);
        warning.expected = word::end;
        reportFailure(warning, args, engine, session);
    }
    if (args.empty()) {
        return std::nullopt;
    }
    return std::string(args.front());
}

}  // namespace

Outcome showCMD(TokenList& args, DBEngine& engine, Session& session) {
    if (std::optional<std::string> name = nameArgument(args, showLimit, engine, session)) {
        PRelation relation(std::move(*name));
        const std::span<Relation* const> tables = engine.findTables(relation.getName());
        if (tables.empty()) {
            TokenCursor cursor(args);
            return failMissingTable(cursor);
        }
        displayTable(*tables.front(), session.out(), session.stopRequest());
        // A display stopped between rows or columns ends early; the stop is
        // reported once it has returned.
        if (session.stopRequested()) {
            return Outcome::interrupted();
        }
    }
    return Outcome::goOn();
}

Outcome saveCMD(TokenList& args, DBEngine& engine, Session& session) {
    if (std::optional<std::string> name = nameArgument(args, saveLimit, engine, session)) {
        // Made before the save, so that memory running out afterwards cannot
        // report a file written as a statement that changed nothing.
        const std::string file = *name + ".txt";
        const SaveResult saved = engine.save(*name);
        if (!saved.written) {
            // The system's reason is the hint's.
            Failure why;
            why.kind = Failure::Kind::fileError;
            why.message = saveFailedMessage(file);
            why.file = file;
            why.error = saved.error;
            return Outcome::failed(std::move(why));
        }
        if (session.explains()) {
            session.out() << "saved " << saved.lines << (saved.lines == 1 ? " line" : " lines")
                          << " to " << file << '\n';
        }
    }
    return Outcome::goOn();
}

Outcome openCMD(TokenList& args, DBEngine& engine, Session& session) {
    if (std::optional<std::string> name = nameArgument(args, openLimit, engine, session)) {
        return replaySaveFile(*name + ".txt", engine, session);
    }
    return Outcome::goOn();
}

Outcome closeCMD(TokenList& args, DBEngine& engine, Session& session) {
    if (std::optional<std::string> name = nameArgument(args, closeLimit, engine, session)) {
        engine.deleteRelation(*name);
    }
    return Outcome::goOn();
}

Outcome exitCMD(TokenList& /*args*/, DBEngine& /*engine*/, Session& /*session*/) {
    return Outcome::end(0);
}
