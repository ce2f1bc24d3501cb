// What the command log keeps of a line, from what its statement did: a
// person's mistakes stay out (a line that changed no table and failed,
// warned, or holds nothing to replay), a line that changed a table stays
// whatever else it did, a script's lines all stay but those that could not
// run or whose values a session that goes on refused, a query stays out
// unless it made a table, and a row added is kept as the row.
#include <gtest/gtest.h>

#include <sstream>

#include "io/FileSystem.h"
#include "statements/LogVerdict.h"

namespace {

using Keep = LineVerdict::Keep;

Outcome failed(Failure::Kind kind) {
    return Outcome::failed(Failure(kind));
}

TEST(LogVerdict, KeepsWhatTheSessionDidAndLeavesOutAPersonsMistakes) {
    const Relation table("T");
    const AddedRow row{&table, 0, {}};
    const struct {
        const char* what;
        Outcome outcome;
        Keep atTerminal;
        Keep inScript;
    } cases[] = {
        {"a statement that ran", Outcome::goOn(), Keep::text, Keep::text},
        {"a table made", Outcome::goOn().withCatalogChanged(), Keep::text, Keep::text},
        {"a syntax error", failed(Failure::Kind::syntax), Keep::nothing, Keep::text},
        {"a first word that is no statement", failed(Failure::Kind::unknownStatement),
         Keep::nothing, Keep::text},
        {"a warning", Outcome::goOn().withWarning(), Keep::nothing, Keep::text},
        {"a table closed, with a warning", Outcome::goOn().withCatalogChanged().withWarning(),
         Keep::text, Keep::text},
        {"HELP", Outcome::goOn().withNothingToReplay(), Keep::nothing, Keep::text},
        {"EXIT", Outcome::end(0), Keep::nothing, Keep::text},
        {"memory ran out", failed(Failure::Kind::outOfMemory), Keep::nothing, Keep::nothing},
        {"values refused, the session going on", failed(Failure::Kind::stringValue), Keep::nothing,
         Keep::nothing},
        // Replayed, the line ends a script again, as it did.
        {"values refused, the session ending",
         Outcome::failedAndEnds(Failure(Failure::Kind::tooManyValues), 1), Keep::nothing,
         Keep::text},
        {"values that ran out (a syntax error)", failed(Failure::Kind::valueCount), Keep::nothing,
         Keep::text},
        {"a query", Outcome::goOn().asQuery(), Keep::nothing, Keep::nothing},
        {"a query that made a table", Outcome::goOn().withCatalogChanged().asQuery(&table),
         Keep::tableLines, Keep::tableLines},
        {"a row added", Outcome::goOn().withAddedRow(row), Keep::row, Keep::row},
    };
    std::ostringstream out;
    SystemFiles files;
    const Session person(out, files, true, true);
    const Session script(out, files, false);
    for (const auto& c : cases) {
        EXPECT_EQ(lineVerdict(c.outcome, person).keep, c.atTerminal) << c.what;
        EXPECT_EQ(lineVerdict(c.outcome, script).keep, c.inScript) << c.what;
    }
    const LineVerdict made = lineVerdict(Outcome::goOn().asQuery(&table), script);
    EXPECT_EQ(made.table, &table);
    const LineVerdict added = lineVerdict(Outcome::goOn().withAddedRow(row), script);
    EXPECT_EQ(added.row.table, &table);
    EXPECT_EQ(unfinishedLineVerdict().keep, Keep::nothing);
}

}  // namespace
