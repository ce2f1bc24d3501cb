#include "statements/QueryStatement.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/TableDisplay.h"
#include "language/Grammar.h"
#include "queries/QueryEvaluator.h"
#include "queries/QueryParser.h"
#include "statements/KeepingWork.h"
#include "statements/Report.h"
#include "storage/SaveLines.h"

namespace {

constexpr std::string_view tableExists =
    "FAILURE TO CREATE: a Relation with this name exists already.\n";
constexpr std::string_view notRebuildable =
    "FAILURE TO CREATE: a save file could not rebuild this table.\n";
constexpr std::string_view intoInReplay =
    "FAILURE TO QUERY: INTO in a replayed file makes no table.\n";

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
    return refused(Failure(kind, message, query.intoToken));
}

// The notes a run found, each a hint alone, for a person at a terminal.
void reportNotes(const QueryRun& run, const TokenList& args, const DBEngine& engine,
                 Session& session) {
    if (!session.explains()) {
        return;
    }
    for (const Failure& note : run.notes) {
        reportFailure(note, args, engine, session);
    }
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
    if (query.hasInto && session.replayDepth() > 0) {
        // To a script the line is no statement and makes no table; run from
        // a file at a terminal it makes none either, so that the file builds
        // the same tables wherever it is opened. Logged as a script logs it.
        Failure why;
        why.kind = Failure::Kind::intoInReplay;
        why.message = intoInReplay;
        why.token = query.intoToken;
        return Outcome::failed(std::move(why));
    }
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
        if (session.stopRequested()) {
            return Outcome::interrupted().asQuery();
        }
        reportNotes(dryRun, args, engine, session);
        return Outcome::goOn().asQuery();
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
    const Relation* made = engine.findTable(query.into);
    reportKept(*made, session);
    reportNotes(dryRun, args, engine, session);
    return Outcome::goOn().withCatalogChanged().asQuery(made);
}

namespace {

// One line of the plan: the operation, how it ran, its rows and columns.
std::string planLine(const PlanNode& node, size_t depth) {
    std::string text(2 * depth, ' ');
    text += node.operation;
    if (!node.detail.empty()) {
        text += " (";
        text += node.detail;
        text += ')';
    }
    text += ": ";
    text += std::to_string(node.rows);
    text += node.rows == 1 ? " row" : " rows";
    for (size_t c = 0; c < node.columns.size(); ++c) {
        text += c == 0 ? "; " : ", ";
        text += node.columns[c];
    }
    text += '\n';
    return text;
}

// The plan as a tree, the result first, walked with a stack of its own: a
// chain of UNIONs is as deep as it is long.
void writePlan(const std::vector<PlanNode>& plan, OutputSink& out) {
    if (plan.empty()) {
        return;
    }
    std::vector<std::pair<size_t, size_t>> pending{{plan.size() - 1, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        out.append(planLine(plan[node], depth));
        const std::vector<size_t>& inputs = plan[node].inputs;
        for (size_t i = inputs.size(); i-- > 0;) {
            pending.emplace_back(inputs[i], depth + 1);
        }
    }
}

}  // namespace

Outcome runExplain(TokenList& args, DBEngine& engine, Session& session) {
    QueryParse parsed = parseQuery(args, 0, args.empty() ? 0 : args.size() - 1);
    if (parsed.failure) {
        return refused(std::move(*parsed.failure));
    }
    const ParsedQuery& query = parsed.query;
    if (query.hasInto) {
        Failure why;
        why.kind = Failure::Kind::syntax;
        why.message = "Syntax error! 5\n";
        why.token = query.intoToken - 1;
        why.expected = word::end;
        return refused(std::move(why));
    }
    QueryRun dryRun = runQuery(query, engine, QueryInputs::columnsOnly);
    if (dryRun.failure) {
        return refused(std::move(*dryRun.failure));
    }
    QueryRun run = runQuery(query, engine, QueryInputs::rows, session.stopRequest(), true);
    if (run.failure) {
        return refused(std::move(*run.failure));
    }
    if (run.stopped) {
        return Outcome::interrupted().asQuery();
    }
    writePlan(run.plan, session.sink());
    reportNotes(dryRun, args, engine, session);
    return Outcome::goOn().asQuery();
}
