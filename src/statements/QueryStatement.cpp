#include "statements/QueryStatement.h"

#include <optional>
#include <string_view>
#include <utility>

#include "statements/QueryEvaluator.h"
#include "statements/QueryParser.h"
#include "statements/TableDisplay.h"

namespace {

constexpr std::string_view tableExists =
    "FAILURE TO CREATE: a Relation with this name exists already.\n";
constexpr std::string_view notRebuildable =
    "FAILURE TO CREATE: a save file could not rebuild this table.\n";

// What a person is told of why a save file would not rebuild the table.
std::string_view notRebuiltHint(NotRebuilt why) {
    switch (why) {
        case NotRebuilt::blank:
        case NotRebuilt::no:
            break;
        case NotRebuilt::name:
            return "a save file's CREATE TABLE line reads a column named , or ) as its "
                   "punctuation; RENAME can give the column another name";
        case NotRebuilt::typeText:
            return "CREATE TABLE keeps a type only up to its (, and a column of this result is "
                   "of a type such as VARCHAR(20), as every column of the start-up tables is: a "
                   "save file would make it VARCHAR";
        case NotRebuilt::keys:
            return "a save file makes every column of a key's name a key, and a column named ( "
                   "a key when any column is one; RENAME can give the columns names of their own";
        case NotRebuilt::quotedInteger:
            return "an INTEGER cell of this result begins with a double quote, which a save "
                   "file would read as a quoted value; COLUMNS can leave the column out";
        case NotRebuilt::tooLong:
            return "a line of its save file would be longer than the 64 MiB a replay reads";
    }
    return "a save file holds each name and cell as one token, and a name or a cell of "
           "this result holds a blank; COLUMNS can leave such a column out";
}

Outcome refused(Failure why) {
    return Outcome::failed(std::move(why)).asQuery();
}

Outcome refusedInto(Failure::Kind kind, std::string_view message, const ParsedQuery& query) {
    Failure why;
    why.kind = kind;
    why.message = message;
    why.token = query.intoToken;
    return refused(std::move(why));
}

}  // namespace

Outcome queryCMD(TokenList& args, DBEngine& engine, Session& session) {
    // The dispatcher has seen the ";" that ends the list; the query is what
    // stands before it.
    QueryParse parsed = parseQuery(args, 0, args.empty() ? 0 : args.size() - 1);
    if (parsed.failure) {
        return refused(std::move(*parsed.failure));
    }
    const ParsedQuery& query = parsed.query;
    if (query.hasInto && engine.findTable(query.into) != nullptr) {
        return refusedInto(Failure::Kind::tableExists, tableExists, query);
    }
    // On the columns alone first: every refusal, before a row is read.
    QueryRun dryRun = runQuery(query, engine, QueryInputs::columnsOnly, session.stopRequest());
    if (dryRun.failure) {
        return refused(std::move(*dryRun.failure));
    }
    if (dryRun.stopped) {
        return Outcome::interrupted().asQuery();
    }
    QueryRun run = runQuery(query, engine, QueryInputs::rows, session.stopRequest());
    if (run.failure) {
        return refused(std::move(*run.failure));
    }
    if (run.stopped) {
        return Outcome::interrupted().asQuery();
    }
    if (!query.hasInto) {
        displayRows(run.result->get(), session.sink(), session.stopRequest());
        // A display stopped between rows ends early; the stop is reported once it has returned.
        return (session.stopRequested() ? Outcome::interrupted() : Outcome::goOn()).asQuery();
    }
    Relation kept = std::move(*run.result).take();
    kept.setTableName(std::string(query.into));
    if (const NotRebuilt why = whyLinesDoNotRebuild(kept); why != NotRebuilt::no) {
        Failure refusal;
        refusal.kind = Failure::Kind::notRebuildable;
        refusal.message = notRebuildable;
        refusal.token = query.intoToken;
        refusal.expected = notRebuiltHint(why);
        return refused(std::move(refusal));
    }
    displayRows(kept, session.sink(), session.stopRequest());
    if (session.stopRequested()) {
        return Outcome::interrupted().asQuery();  // the display ended early; nothing is kept
    }
    engine.createTable(std::move(kept));
    return Outcome::goOn().withCatalogChanged().asQuery(engine.findTable(query.into));
}
