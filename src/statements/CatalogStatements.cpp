#include "statements/CatalogStatements.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "display/Messages.h"
#include "display/TableDisplay.h"
#include "language/Grammar.h"
#include "language/TokenCursor.h"
#include "statements/KeepingWork.h"
#include "statements/ParsedRecords.h"
#include "statements/Replay.h"
#include "statements/Report.h"

namespace {

constexpr size_t showLimit = 3;  // SHOW and CLOSE let one surplus token pass
constexpr size_t closeLimit = 3;
constexpr size_t saveLimit = 2;
constexpr size_t openLimit = 2;

// True when the list holds more than `limit` tokens: the statement warns.
// An empty list, which only a direct call can pass, has no name and warns.
bool hasSurplus(const TokenList& args, size_t limit) {
    return args.size() > limit || args.empty();
}

// Warns with "Syntax error!": the tokens after the name are ignored. At a
// terminal the hint says so, or that a second statement on the line did not
// run; `written`, when not empty, is the file SAVE wrote all the same.
void warnSurplus(const TokenList& args, size_t limit, const DBEngine& engine, Session& session,
                 const std::string& written = {}) {
    // Where the list should have ended: the surplus starts there.
    Failure warning(Failure::Kind::surplus, "Syntax error!\n",
                    args.dropped() + std::min(args.size(), limit - 1), word::end);
    warning.file().file = written;
    if (session.explains()) {
        const size_t second = secondStatementIn(args);
        if (second < args.size()) {
            warning.kind = Failure::Kind::secondStatement;
            warning.token = args.dropped() + second;
        }
    }
    reportFailure(warning, args, engine, session);
}

// The statement's name: the first token, whatever it is. None for an empty list.
std::optional<std::string> nameOf(const TokenList& args) {
    if (args.empty()) {
        return std::nullopt;
    }
    return std::string(args.front());
}

// The name left out (SAVE ; or OPEN ;), which a person at a terminal is
// told instead of a file named ;.txt being written or read.
std::optional<Outcome> refuseMissingName(const TokenList& args, Session& session,
                                         std::string_view expected) {
    if (!session.explains() || args.size() != 1 || !args.is(0, word::end)) {
        return std::nullopt;
    }
    return Outcome::failed(Failure(Failure::Kind::nameMissing, {}, args.dropped(), expected));
}

// True when `file`, through whatever links lead to it, is the file the
// shell's standard output writes into. A save puts a new file in its place,
// so everything written before the SAVE and after it would go to the old
// one, which no name leads to any more.
bool isOwnOutput(const std::string& file, Session& session) {
    struct stat target {};
    return file.find('\0') == std::string::npos &&
           session.files().pathStatus(file.c_str(), target).ok() &&
           session.isOutputFile(target.st_dev, target.st_ino);
}

}  // namespace

Outcome runShow(TokenList& args, DBEngine& engine, Session& session) {
    const bool surplus = hasSurplus(args, showLimit);
    if (surplus) {
        warnSurplus(args, showLimit, engine, session);
    }
    if (std::optional<std::string> name = nameOf(args)) {
        PRelation relation(std::move(*name));
        const std::span<Relation* const> tables = engine.findTables(relation.getName());
        if (tables.empty()) {
            TokenCursor cursor(args);
            return failMissingTable(cursor).withWarning(surplus);
        }
        displayTable(*tables.front(), session.sink(), session.stopRequest());
        // A display stopped between rows or columns ends early; the stop is
        // reported once it has returned.
        if (session.stopRequested()) {
            return Outcome::interrupted();
        }
    }
    return Outcome::goOn().withWarning(surplus);
}

Outcome runSave(TokenList& args, DBEngine& engine, Session& session) {
    if (std::optional<Outcome> refused = refuseMissingName(args, session, "a name")) {
        return std::move(*refused);
    }
    const bool surplus = hasSurplus(args, saveLimit);
    std::optional<std::string> name = nameOf(args);
    if (!name) {
        warnSurplus(args, saveLimit, engine, session);
        return Outcome::goOn().withWarning();
    }
    // The file is written before the surplus is reported, so that the hint
    // can say it was. Its name is made before, so that memory running out
    // afterwards cannot report a file written as a statement that changed
    // nothing.
    const std::string file = *name + ".txt";
    if (isOwnOutput(file, session)) {
        if (surplus) {
            warnSurplus(args, saveLimit, engine, session);
        }
        Failure why;
        why.kind = Failure::Kind::ownOutput;
        why.message = "FAILURE TO SAVE: " + file + " is the shell's own output.\n";
        why.file().file = file;
        why.file().hint =
            "the shell writes into this file: a save would replace it, and what the "
            "shell has written and goes on writing would be lost";
        return Outcome::failed(std::move(why)).withWarning(surplus);
    }
    // A file this session did not write or open is not replaced at once.
    if (holdSave(file, *name, session)) {
        return Outcome::goOn().withWarning(surplus);
    }
    const SaveResult saved = engine.save(*name);
    if (surplus) {
        warnSurplus(args, saveLimit, engine, session, saved.written ? file : std::string());
    }
    if (!saved.written) {
        // The system's reason is the hint's.
        Failure why(Failure::Kind::fileError, saveFailedMessage(file));
        why.file().file = file;
        why.file().status = saved.status;
        return Outcome::failed(std::move(why));
    }
    if (session.explains()) {
        session.out() << "saved " << saved.lines << (saved.lines == 1 ? " line" : " lines")
                      << " to " << file << '\n';
    }
    noteSaved(file, *name, session);
    return Outcome::goOn().withWarning(surplus);
}

Outcome runOpen(TokenList& args, DBEngine& engine, Session& session) {
    if (std::optional<Outcome> refused = refuseMissingName(args, session, "a name")) {
        return std::move(*refused);
    }
    const bool surplus = hasSurplus(args, openLimit);
    if (surplus) {
        warnSurplus(args, openLimit, engine, session);
    }
    if (std::optional<std::string> name = nameOf(args)) {
        const std::string file = *name + ".txt";
        const bool typed = session.replayDepth() == 0;
        const size_t replaysBefore = session.replaysRun();
        Outcome replayed = replaySaveFile(file, engine, session);
        // What a typed OPEN did, once its replay has run.
        if (typed && session.replaysRun() != replaysBefore &&
            (replayed.goesOn() || replayed.endsReplays())) {
            reportReplay(file, engine, session);
        }
        return std::move(replayed).withWarning(surplus);
    }
    return Outcome::goOn().withWarning(surplus);
}

Outcome runClose(TokenList& args, DBEngine& engine, Session& session) {
    const bool surplus = hasSurplus(args, closeLimit);
    if (surplus) {
        warnSurplus(args, closeLimit, engine, session);
    }
    if (std::optional<std::string> name = nameOf(args)) {
        if (engine.findTables(*name).empty()) {
            // Nothing is printed; at a terminal the hint names the nearest table.
            return Outcome::failed(Failure(Failure::Kind::missingTable, {}, args.dropped()))
                .withWarning(surplus);
        }
        engine.deleteRelation(*name);
        return Outcome::goOn().withCatalogChanged().withWarning(surplus);
    }
    return Outcome::goOn().withWarning(surplus);
}

Outcome runExit(TokenList& /*args*/, DBEngine& /*engine*/, Session& session) {
    // A person's session outlives an EXIT in a file they replay: the
    // replays end, and the person is back at the prompt.
    if (session.interactive() && session.replayDepth() > 0) {
        return Outcome::replaysEnded(Failure(Failure::Kind::exitInReplay));
    }
    if (!session.interactive()) {
        return Outcome::end(0);
    }
    // At a terminal an EXIT asks once before work that was never saved is
    // lost: it warned, and the session goes on.
    if (!mayLeave(session)) {
        return Outcome::goOn().withWarning();
    }
    return Outcome::end(0);
}
