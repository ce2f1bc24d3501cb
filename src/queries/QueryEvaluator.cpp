/*
 * Runs a query's steps in order over a stack of terms: a table or named query pushes one, and the
 * other steps work on the top term or the top two. A term whose right is set is a product not yet
 * built; it is left so until the next step shows whether a WHERE can be planned with it, and
 * settle deals with it otherwise. A step that fails stores its reason in outcome and returns
 * false, which ends the run. The same steps serve runs on rows and on columns alone, the
 * difference being made where a stored table is pushed.
 */
#include "queries/QueryEvaluator.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "display/Messages.h"
#include "language/Tokenizer.h"
#include "memory/LargeMemory.h"
#include "queries/QueryColumns.h"
#include "queries/QueryConditions.h"
#include "queries/QueryPlanner.h"
#include "queries/QueryRunner.h"
#include "queries/QueryShaping.h"
#include "storage/RowBlocks.h"

namespace queryrunning {

Failure refusal(Failure::Kind kind, std::string_view message, size_t token, const Relation& term) {
    Failure why;
    why.kind = kind;
    why.message = message;
    if (why.message.empty() || why.message.back() != '\n') {
        why.message += '\n';  // a query's message ends its line
    }
    why.token = token;
    why.term().columns = term.getAttributeNames();
    return why;
}

// Gives its outcome away by move, so a runner is good for one run. The stop request is looked at
// before each step and once more at the end.
QueryRun QueryRunner::run() {
    for (const QueryStep& step : query.steps) {
        if (stopAsked(stop)) {
            outcome.stopped = true;
            return std::move(outcome);
        }
        if (!apply(step)) {
            return std::move(outcome);
        }
    }
    // The last step may have left a product unbuilt, and no WHERE can follow it now.
    if (!stack.empty() && !settle(stack.back())) {
        return std::move(outcome);
    }
    // A stop made during the last step or the settling takes precedence: the run then gives no
    // result, even if a table is ready.
    if (stopAsked(stop)) {
        outcome.stopped = true;
    } else if (!stack.empty()) {
        outcome.result.emplace(std::move(stack.back().table));
    }
    return std::move(outcome);
}

// Leaves an unbuilt product as it is, since shapeOf supplies its columns. Nothing is returned when
// a step fails or the stack holds too few terms.
std::optional<std::vector<std::string>> QueryRunner::offeredColumns(bool pair) {
    for (const QueryStep& step : query.steps) {
        if (!apply(step)) {
            return std::nullopt;
        }
    }
    if (stack.empty() || (pair && stack.size() < 2)) {
        return std::nullopt;
    }
    // Each bare name, and the qualified names of a bare name that more
    // than one column answers to.
    std::vector<std::string> names;
    std::vector<std::string> qualified;
    // With three terms on the stack, a pair starts at index 1 and a single term at index 2.
    for (size_t t = pair ? stack.size() - 2 : stack.size() - 1; t < stack.size(); ++t) {
        const Relation& columns = shapeOf(stack[t]);
        for (size_t c = 0; c < columns.viewAttributes().size(); ++c) {
            names.push_back(columns.viewAttributes()[c].getName());
            qualified.push_back(qualifiedName(columns, stack[t].origins, c));
        }
    }
    // The count is fixed first because the loop below appends to names. For id, name, id it adds
    // the qualified names at positions 0 and 2; sorting then brings the two bare ids together, as
    // unique drops only neighbouring duplicates.
    const size_t bare = names.size();
    for (size_t c = 0; c < bare; ++c) {
        if (std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(bare), names[c]) >
            1) {
            names.push_back(qualified[c]);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// An unbuilt product has no table of its own to ask, so its columns are read from shape.
const Relation& QueryRunner::shapeOf(const Term& term) {
    return term.right ? term.shape : term.table.get();
}

// Returns false so that a step can store its failure and end in one statement.
bool QueryRunner::refuse(Failure why) {
    outcome.failure = std::move(why);
    return false;
}

// Gives the operation's index in the plan, which later operations list as an input. Without
// explaining it gives 0, which goes unused because later calls drop their inputs too. An unbuilt
// product is noted with 0 rows.
size_t QueryRunner::record(std::string operation, std::string detail, const Term& term,
                           std::vector<size_t> inputsRead) {
    if (!explaining) {
        return 0;
    }
    PlanNode node;
    node.operation = std::move(operation);
    node.detail = std::move(detail);
    node.columns = qualifiedNames(shapeOf(term), term.origins);
    node.rows = term.right ? 0 : term.table.get().getRowCount();
    node.inputs = std::move(inputsRead);
    outcome.plan.push_back(std::move(node));
    return outcome.plan.size() - 1;
}

// The stack must not be empty.
Term QueryRunner::pop() {
    Term top = std::move(stack.back());
    stack.pop_back();
    return top;
}

// The order of the tests matters. A table name needs no term before it, while other steps read
// stack.back() and so need one. A WHERE over an unbuilt product must be caught before settle, or
// the product would be dealt with without its condition.
bool QueryRunner::apply(const QueryStep& step) {
    const std::span<const std::string_view> names = query.namesOf(step);
    if (step.op == QueryOp::table) {
        return table(names[0], step.token);
    }
    if (step.op == QueryOp::where && stack.back().right) {
        return whereOverProduct(step);
    }
    if (!settle(stack.back())) {
        return false;
    }
    switch (step.op) {
        case QueryOp::table:
            break;
        case QueryOp::alias:
            // The origins are replaced first because record lists the qualified column names. The
            // old node is read as the input before the new index takes its place.
            stack.back().origins = originsFrom(stack.back().table.get(), names[0]);
            stack.back().node =
                record("AS " + std::string(names[0]), {}, stack.back(), {stack.back().node});
            return true;
        case QueryOp::where:
            return where(step);
        case QueryOp::columns:
            return columns(step, names);
        case QueryOp::rename:
            return rename(step.token, names);
        case QueryOp::unite:
        case QueryOp::minus:
        case QueryOp::intersect:
        case QueryOp::times:
        case QueryOp::join:
            // The top term is settled already, but the one below can still be an unbuilt product,
            // as when A TIMES B is followed by C and a JOIN.
            if (stack.size() >= 2 && !settle(stack[stack.size() - 2])) {
                return false;
            }
            return step.op == QueryOp::times  ? times(step)
                   : step.op == QueryOp::join ? join(step)
                                              : combine(step);
        case QueryOp::distinct:
        case QueryOp::order:
        case QueryOp::first:
        case QueryOp::group:
            return shape(step, names);
    }
    return false;
}

// A stored table wins over a named query of the same name.
bool QueryRunner::table(std::string_view name, size_t token) {
    const Relation* stored = engine.findTable(name);
    if (stored == nullptr) {
        if (const std::string* text = engine.findNamedQuery(name)) {
            return named(name, *text, token);
        }
        Failure why;
        why.kind = Failure::Kind::missingTable;
        why.message = tableNotFoundMessage;
        why.message += '\n';
        why.token = token;
        why.expected = "the name of a table";
        return refuse(std::move(why));
    }
    // On the columns alone the term gets an empty relation but keeps the stored table's size, so a
    // later step can still judge how large the result would be.
    Term term{inputs == QueryInputs::columnsOnly
                  ? QueryTable(Relation(stored->getTableName(), stored->getEmptyAttributes()),
                               sizeOf(*stored))
                  : QueryTable(stored),
              originsFrom(*stored, name)};
    term.node = record(std::string(name), {}, term, {});
    stack.push_back(std::move(term));
    return true;
}

// The text is split, parsed and run anew at each use, by a runner one level deeper. A query that
// names itself therefore climbs to maxQueryDepth and is refused here. The inner run keeps no plan,
// so EXPLAIN shows the named query as one operation without inputs.
bool QueryRunner::named(std::string_view name, const std::string& text, size_t token) {
    if (nesting == maxQueryDepth) {
        return refuse(Failure(Failure::Kind::namesTooDeep, namesTooDeepMessage, token));
    }
    const TokenList tokens = splitTokens(text);
    const QueryParse parsed = parseQuery(tokens, 0, tokens.size());
    QueryRun inner =
        parsed.failure ? QueryRun{}
                       : QueryRunner(parsed.query, engine, inputs, stop, false, nesting + 1).run();
    if (parsed.failure || inner.failure) {
        // The token is that of the name in the outer query, since the inner one counts in another
        // text. Only namesTooDeep keeps its kind on the way out; other failures become plain.
        const Failure& failed = parsed.failure ? *parsed.failure : *inner.failure;
        return refuse(
            Failure(failed.kind == Failure::Kind::namesTooDeep ? failed.kind : Failure::Kind::plain,
                    failed.message, token));
    }
    if (inner.stopped || !inner.result) {
        outcome.stopped = true;
        return false;
    }
    // Worked out before the result is moved into the term, as it reads that table.
    ColumnOrigins origins = originsFrom(inner.result->get(), name);
    Term term{std::move(*inner.result), std::move(origins)};
    term.node = record(std::string(name), "a named query", term, {});
    stack.push_back(std::move(term));
    return true;
}

}  // namespace queryrunning

void QueryTable::copySelected() const {
    owned = std::make_unique<Relation>(rowsAt(source->get(), picked));
    table = owned.get();
    size = sizeOf(*table);
    source.reset();
    picked = {};
    shown = {};
}

// Counts in double so that sizes can be multiplied past integer range: two tables of 3,000,000
// rows make a product of 9,000,000,000,000.
QuerySize sizeOf(const Relation& table) {
    double bytes = 0;
    for (const Attribute& column : table.viewAttributes()) {
        bytes += static_cast<double>(column.allCells().size());
    }
    return {static_cast<double>(table.getRowCount()), bytes};
}

QueryRun runQuery(const ParsedQuery& query, const DBEngine& engine, QueryInputs inputs,
                  const StopRequest* stop, bool explain) {
    return queryrunning::QueryRunner(query, engine, inputs, stop, explain).run();
}

// Runs without a stop request or a plan, on empty copies, so no stored rows are read for the
// operations.
std::optional<std::vector<std::string>> columnsOfLastTerm(const ParsedQuery& query,
                                                          const DBEngine& engine, bool pair) {
    return queryrunning::QueryRunner(query, engine, QueryInputs::columnsOnly, nullptr, false)
        .offeredColumns(pair);
}
