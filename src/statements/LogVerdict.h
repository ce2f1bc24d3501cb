// LogVerdict: what the command log keeps of a line, decided here and
// nowhere else, from what the line's statement did. The rule, as a person
// reads it, in the order it is applied:
//
//   1. A line that could not run (memory ran out, or its statement did not
//      finish) is left out.
//   2. An INSERT INTO whose values did not fit its table is left out when
//      the session goes on: it changed nothing, and replayed it would end a
//      script.
//   3. When a person types the lines, the log keeps what the session did,
//      not its mistakes: a line that changed no table is left out when it
//      failed or warned (a syntax error, a missing ";", a failed lookup, a
//      first word that is no statement) or holds nothing a replay should run
//      (HELP, EXIT). A line that changed a table is what the session did and
//      is kept, error or not.
//   4. A query is left out, but one that made a table (QUERY ... INTO): its
//      line is replaced by the lines that rebuild the table.
//   5. A line that added a row is kept as the row (a reference to it, when
//      the row rebuilds the line byte for byte; see CommandLog::record).
//   6. Any other line is kept as its text.
//
// What a named save writes of the lines kept is the save filter's rule
// (DBEngine::save: the lines that begin with SAVE, SHOW, OPEN or CLOSE are
// left out); the argument-less save writes them all.
#pragma once

#include "engine/CommandLog.h"
#include "language/Outcome.h"
#include "statements/Session.h"

//! An INSERT INTO's values that did not fit its table.
inline bool refusedValues(Failure::Kind kind) {
    return kind == Failure::Kind::stringValue || kind == Failure::Kind::integerValue ||
           kind == Failure::Kind::tooManyValues;
}

//! What the log keeps of a line whose statement gave `outcome` in `session`.
//! Defined here, as it runs for every line: built in its caller's place, the
//! verdict costs the replay of 200,000 rows 3.2 million instructions (0.6%)
//! fewer than called.
inline LineVerdict lineVerdict(const Outcome& outcome, const Session& session) {
    using Keep = LineVerdict::Keep;
    const Failure* failure = outcome.failure();
    if (failure != nullptr && failure->kind == Failure::Kind::outOfMemory) {
        return LineVerdict{.keep = Keep::nothing};
    }
    if (failure != nullptr && refusedValues(failure->kind) && outcome.goesOn()) {
        return LineVerdict{.keep = Keep::nothing};
    }
    if (session.interactive() && !outcome.changedCatalog()) {
        const bool failed = failure != nullptr || outcome.warned();
        // At a terminal a line that ends the session is an EXIT.
        const bool nothingToReplay = outcome.nothingToReplay() || outcome.endsSession();
        if (failed || nothingToReplay) {
            return LineVerdict{.keep = Keep::nothing};
        }
    }
    if (outcome.madeTable() != nullptr) {
        return LineVerdict{.keep = Keep::tableLines, .table = outcome.madeTable()};
    }
    if (outcome.isQuery()) {
        return LineVerdict{.keep = Keep::nothing};
    }
    if (outcome.addedRow().table != nullptr) {
        return LineVerdict{.keep = Keep::row, .row = outcome.addedRow()};
    }
    return LineVerdict{.keep = Keep::text};
}

//! What the log keeps of a line whose statement did not finish (an exception
//! passed through it): nothing.
inline LineVerdict unfinishedLineVerdict() {
    return LineVerdict{.keep = LineVerdict::Keep::nothing};
}
