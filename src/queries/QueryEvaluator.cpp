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
    if (!stack.empty() && !settle(stack.back())) {
        return std::move(outcome);
    }
    if (stopAsked(stop)) {
        outcome.stopped = true;
    } else if (!stack.empty()) {
        outcome.result.emplace(std::move(stack.back().table));
    }
    return std::move(outcome);
}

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
    for (size_t t = pair ? stack.size() - 2 : stack.size() - 1; t < stack.size(); ++t) {
        const Relation& columns = shapeOf(stack[t]);
        for (size_t c = 0; c < columns.viewAttributes().size(); ++c) {
            names.push_back(columns.viewAttributes()[c].getName());
            qualified.push_back(qualifiedName(columns, stack[t].origins, c));
        }
    }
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

const Relation& QueryRunner::shapeOf(const Term& term) {
    return term.right ? term.shape : term.table.get();
}

bool QueryRunner::refuse(Failure why) {
    outcome.failure = std::move(why);
    return false;
}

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

Term QueryRunner::pop() {
    Term top = std::move(stack.back());
    stack.pop_back();
    return top;
}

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
    Term term{inputs == QueryInputs::columnsOnly
                  ? QueryTable(Relation(stored->getTableName(), stored->getEmptyAttributes()),
                               sizeOf(*stored))
                  : QueryTable(stored),
              originsFrom(*stored, name)};
    term.node = record(std::string(name), {}, term, {});
    stack.push_back(std::move(term));
    return true;
}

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
        const Failure& failed = parsed.failure ? *parsed.failure : *inner.failure;
        return refuse(
            Failure(failed.kind == Failure::Kind::namesTooDeep ? failed.kind : Failure::Kind::plain,
                    failed.message, token));
    }
    if (inner.stopped || !inner.result) {
        outcome.stopped = true;
        return false;
    }
    ColumnOrigins origins = originsFrom(inner.result->get(), name);
    Term term{std::move(*inner.result), std::move(origins)};
    term.node = record(std::string(name), "a named query", term, {});
    stack.push_back(std::move(term));
    return true;
}

bool QueryRunner::shape(const QueryStep& step, std::span<const std::string_view> names) {
    Term& term = stack.back();
    const std::span<const size_t> tokens =
        std::span<const size_t>(query.nameTokens).subspan(step.first, step.count);
    Shaped shaped = shapeRows(step, names, tokens, term.table.get(), term.origins, stop);
    if (shaped.failure) {
        return refuse(std::move(*shaped.failure));
    }
    const QuerySize least = term.table.least();
    if (step.op == QueryOp::group) {
        ColumnOrigins origins;
        for (const int32_t from : shaped.sources) {
            origins.push_back(from < 0 ? ColumnOrigin{} : term.origins[static_cast<size_t>(from)]);
        }
        term.origins = std::move(origins);
    }
    // An ORDER holds every row of its term; the others may hold fewer.
    term.table =
        QueryTable(std::move(*shaped.table), step.op == QueryOp::order ? least : QuerySize{});
    static constexpr std::string_view words[] = {"DISTINCT", "ORDER", "FIRST", "GROUP"};
    const auto word = words[static_cast<size_t>(step.op) - static_cast<size_t>(QueryOp::distinct)];
    term.node = record(std::string(word), shapingDetail(step.op, names), term, {term.node});
    return true;
}

std::string QueryRunner::shapingDetail(QueryOp op, std::span<const std::string_view> names) {
    std::string detail;
    const auto add = [&](std::string_view piece) {
        detail += detail.empty() ? "" : ", ";
        detail += piece;
    };
    switch (op) {
        case QueryOp::order:
            for (size_t k = 0; k + 1 < names.size(); k += 2) {
                add(names[k]);
                detail += names[k + 1] == word::descending ? " DESC" : "";
            }
            return "sorted by " + detail;
        case QueryOp::first:
            return "the first " + std::string(names[0]);
        case QueryOp::group:
            for (size_t k = 0; k + 2 < names.size(); k += 3) {
                if (names[k].empty()) {
                    add(names[k + 1]);
                }
            }
            return detail.empty() ? "one group" : "hashed on " + detail;
        default:
            return "hashed on every column";
    }
}

void QueryRunner::noteBinding(const QueryStep& step, std::span<const std::string_view> names) {
    if (step.binaryToken == 0 || stack.size() < 2 || !outcome.notes.empty()) {
        return;
    }
    const Term& leftOperand = stack[stack.size() - 2];
    for (const std::string_view name : names) {
        if (!columnsNamed(shapeOf(leftOperand), leftOperand.origins, name).empty()) {
            Failure note;
            note.kind = Failure::Kind::boundToRight;
            note.token = step.token;
            note.term().leftFrom = step.leftFrom;
            note.term().binaryToken = step.binaryToken;
            outcome.notes.push_back(std::move(note));
            return;
        }
    }
}

std::optional<RowCondition> QueryRunner::resolved(const QueryStep& step, const Relation& columns,
                                                  const ColumnOrigins& origins) {
    ResolvedCondition condition = resolveCondition(query, step, columns, origins);
    if (condition.failure) {
        refuse(std::move(*condition.failure));
        return std::nullopt;
    }
    if (step.op == QueryOp::where) {
        std::vector<std::string_view> used;
        for (const size_t name : condition.columnNames) {
            used.push_back(query.names[name]);
        }
        noteBinding(step, used);
    }
    for (Failure& note : condition.notes) {
        outcome.notes.push_back(std::move(note));
    }
    return std::move(condition.condition);
}

bool QueryRunner::where(const QueryStep& step) {
    Term& term = stack.back();
    std::optional<RowCondition> condition = resolved(step, term.table.get(), term.origins);
    if (!condition) {
        return false;
    }
    term.table = QueryTable(engine.selectWhere(term.table.get(), *condition, stop));
    term.node = record("WHERE", "filter", term, {term.node});
    return true;
}

bool QueryRunner::columns(const QueryStep& step, std::span<const std::string_view> names) {
    Term& term = stack.back();
    const Relation& table = term.table.get();
    std::vector<Attribute> chosen;
    ColumnOrigins origins;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::vector<size_t> found = columnsNamed(table, term.origins, names[i]);
        if (found.empty()) {
            return refuse(refusal(Failure::Kind::noSuchColumn,
                                  messageFor(AlgebraFailure::noSuchAttribute),
                                  query.nameTokens[step.first + i], table));
        }
        for (const size_t c : found) {
            chosen.push_back(table.viewAttributes()[c]);
            origins.push_back(term.origins[c]);
        }
    }
    noteBinding(step, names);
    // A projection's result is named after its input elsewhere: along a
    // chain of them each name would be longer than the last, and copied
    // once more. No result of a query is shown by its name (INTO gives
    // the one it keeps), so each gets a short one.
    const QuerySize least = term.table.least();
    const auto width = static_cast<double>(chosen.size());
    Relation projected("TEMP", std::move(chosen));
    // Every cell holds its line feed at least.
    term.table = QueryTable(std::move(projected), {least.rows, least.rows * width});
    term.origins = std::move(origins);
    term.node = record("COLUMNS", {}, term, {term.node});
    return true;
}

bool QueryRunner::rename(size_t token, std::span<const std::string_view> names) {
    Term term = pop();
    const QuerySize least = term.table.least();
    Relation renamed = std::move(term.table).take();
    // The engine renames pair by pair, each the first column of its
    // current name, so that a pair sees what the pairs before it named:
    // renaming a, b to b, a would leave a, b. Every column is first given
    // a name no token can be (it holds a blank) and then its new one, so
    // that each column gets the name at its own position.
    std::vector<std::string> current = renamed.getAttributeNames();
    std::vector<std::string> placeholders;
    placeholders.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::string placeholder(1, ' ');
        placeholder += std::to_string(i);
        placeholders.push_back(std::move(placeholder));
    }
    const AlgebraFailure counted = engine.rename(renamed, current, placeholders);
    if (counted != AlgebraFailure::none) {
        Failure why = refusal(Failure::Kind::nameCount, messageFor(counted), token, renamed);
        why.term().namesGiven = names.size();
        return refuse(std::move(why));
    }
    engine.rename(renamed, std::move(placeholders),
                  std::vector<std::string>(names.begin(), names.end()));
    term.table = QueryTable(std::move(renamed), least);
    term.node = record("RENAME", {}, term, {term.node});
    stack.push_back(std::move(term));
    return true;
}

}  // namespace queryrunning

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

std::optional<std::vector<std::string>> columnsOfLastTerm(const ParsedQuery& query,
                                                          const DBEngine& engine, bool pair) {
    return queryrunning::QueryRunner(query, engine, QueryInputs::columnsOnly, nullptr, false)
        .offeredColumns(pair);
}
