#include "statements/QueryStatement.h"

#include <optional>
#include <string_view>
#include <utility>

#include "statements/QueryEvaluator.h"
#include "statements/QueryParser.h"
#include "statements/TableDisplay.h"
#include "storage/SaveLines.h"

namespace {

constexpr std::string_view tableExists =
    "FAILURE TO CREATE: a Relation with this name exists already.\n";
constexpr std::string_view notRebuildable =
    "FAILURE TO CREATE: a save file could not rebuild this table.\n";

Outcome refused(Failure why) {
    return Outcome::failed(std::move(why)).asQuery();
}

Outcome refusedInto(Failure::Kind kind, std::string_view message, const ParsedQuery& query) {
    return refused(Failure(kind, message, query.intoToken));
}

}  // namespace

Outcome runQuery(TokenList& args, DBEngine& engine, Session& session) {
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
    QueryRun dryRun = runQuery(query, engine, QueryInputs::columnsOnly);
    if (dryRun.failure) {
        return refused(std::move(*dryRun.failure));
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
    if (!linesRebuild(kept)) {
        return refusedInto(Failure::Kind::notRebuildable, notRebuildable, query);
    }
    displayRows(kept, session.sink(), session.stopRequest());
    if (session.stopRequested()) {
        return Outcome::interrupted().asQuery();  // the display ended early; nothing is kept
    }
    engine.createTable(std::move(kept));
    return Outcome::goOn().withCatalogChanged().asQuery(engine.findTable(query.into));
}
