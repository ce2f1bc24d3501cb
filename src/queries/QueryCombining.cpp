// The steps of a query's run (QueryRunner.h) that combine two terms: UNION,
// MINUS and INTERSECT through the engine's algebra; a TIMES, which waits as
// its two sides for the step after it, so that a WHERE directly after it is
// planned as a join on its condition; and a JOIN, run as the planner lays it
// out.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/Messages.h"
#include "display/TableDisplay.h"
#include "memory/LargeMemory.h"
#include "queries/QueryRunner.h"

namespace queryrunning {

namespace {

Failure tooManyRows(size_t token) {
    Failure why;
    why.kind = Failure::Kind::outOfMemory;
    why.message = outOfMemoryMessage;
    why.token = token;
    return why;
}

// The bytes of `size` as the ceiling is asked for them; past what a
// uint64_t holds, as many as it holds.
uint64_t bytesOf(QuerySize size) {
    return size.bytes < 0x1p63 ? static_cast<uint64_t>(size.bytes) : UINT64_MAX;
}

}  // namespace

bool QueryRunner::settle(Term& term) {
    if (!term.right) {
        return true;
    }
    const Relation& left = term.table.get();
    const Relation& right = term.right->get();
    // Each cell of a side is repeated once for each row of the other; on
    // the columns alone, the sizes are those of the stored tables, so a
    // product that could not be held is refused before anything is built.
    const QuerySize l = term.table.least();
    const QuerySize r = term.right->least();
    const QuerySize size{l.rows * r.rows, l.bytes * r.rows + r.bytes * l.rows};
    if (size.rows > INT32_MAX || !fitsUnderCeiling(bytesOf(size))) {
        return refuse(tooManyRows(term.timesToken));
    }
    Relation product = engine.crossProduct(left, right, stop);
    term.right.reset();
    term.table = QueryTable(std::move(product), size);
    term.shape = Relation("TEMP");
    if (explaining) {
        outcome.plan[term.node].rows = term.table.get().getRowCount();
    }
    return true;
}

bool QueryRunner::times(const QueryStep& step) {
    Term right = pop();
    Term left = pop();
    std::vector<Attribute> columns = left.table.get().getEmptyAttributes();
    for (Attribute& column : right.table.get().getEmptyAttributes()) {
        columns.push_back(std::move(column));
    }
    ColumnOrigins origins = std::move(left.origins);
    origins.insert(origins.end(), right.origins.begin(), right.origins.end());
    Term product{std::move(left.table), std::move(origins)};
    product.right.emplace(std::move(right.table));
    product.shape = Relation("TEMP", std::move(columns));
    product.timesToken = step.token;
    product.node = record("TIMES", "product", product, {left.node, right.node});
    stack.push_back(std::move(product));
    return true;
}

bool QueryRunner::whereOverProduct(const QueryStep& step) {
    Term& product = stack.back();
    std::optional<RowCondition> condition = resolved(step, product.shape, product.origins);
    if (!condition) {
        return false;
    }
    const Relation& left = product.table.get();
    const Relation& right = product.right->get();
    const size_t width = left.viewAttributes().size();
    const ColumnOrigins leftOrigins(product.origins.begin(),
                                    product.origins.begin() + static_cast<std::ptrdiff_t>(width));
    const ColumnOrigins rightOrigins(product.origins.begin() + static_cast<std::ptrdiff_t>(width),
                                     product.origins.end());
    JoinPlan plan = planConditionJoin(*condition, left, leftOrigins, right, rightOrigins);
    std::optional<Relation> joined = runJoin(plan, left, right, product.timesToken);
    if (!joined) {
        return false;
    }
    const size_t times = product.node;
    product.right.reset();
    product.shape = Relation("TEMP");
    product.table = QueryTable(std::move(*joined));
    if (explaining) {
        // The product was never made: its operation is the join's.
        PlanNode& node = outcome.plan[times];
        node.operation = "TIMES, WHERE";
        node.detail = howJoined(plan);
        node.rows = product.table.get().getRowCount();
    }
    return true;
}

std::string QueryRunner::howJoined(const JoinPlan& plan) const {
    std::string text;
    if (plan.pairing.keys.empty()) {
        text = "product and filter";
    } else {
        text = "hash join on ";
        for (size_t i = 0; i < plan.keyNames.size(); ++i) {
            text += i == 0 ? "" : ", ";
            text += plan.keyNames[i];
        }
        text += lastBuiltOnLeft ? ", built on the left" : ", built on the right";
    }
    if (plan.leftFilter) {
        text += "; the left filtered first";
    }
    if (plan.rightFilter) {
        text += "; the right filtered first";
    }
    if (!plan.pairing.rest.empty()) {
        text += "; the rest of the condition on each pair";
    }
    return text;
}

std::optional<Relation> QueryRunner::runJoin(const JoinPlan& plan, const Relation& left,
                                             const Relation& right, size_t token) {
    std::optional<Relation> leftFiltered;
    std::optional<Relation> rightFiltered;
    if (plan.leftFilter) {
        leftFiltered = engine.selectWhere(left, *plan.leftFilter, stop);
    }
    if (plan.rightFilter) {
        rightFiltered = engine.selectWhere(right, *plan.rightFilter, stop);
    }
    const Relation& leftSide = leftFiltered ? *leftFiltered : left;
    const Relation& rightSide = rightFiltered ? *rightFiltered : right;
    if (plan.pairing.keys.empty() && plan.pairing.rest.empty() &&
        int64_t{leftSide.getRowCount()} * int64_t{rightSide.getRowCount()} > INT32_MAX) {
        refuse(tooManyRows(token));
        return std::nullopt;
    }
    JoinResult joined = engine.join(leftSide, rightSide, plan.pairing, stop);
    if (joined.tooManyRows) {
        refuse(tooManyRows(token));
        return std::nullopt;
    }
    lastBuiltOnLeft = joined.builtOnLeft;
    return std::move(joined.table);
}

bool QueryRunner::join(const QueryStep& step) {
    Term right = pop();
    Term left = pop();
    const Relation& leftTable = left.table.get();
    const Relation& rightTable = right.table.get();
    JoinPlan plan;
    ColumnOrigins origins;
    if (step.condition == QueryStep::noCondition) {
        plan = planNaturalJoin(leftTable, rightTable);
        origins = naturalJoinOrigins(plan, left.origins, right.origins);
        Failure note;
        note.kind = Failure::Kind::joinedOn;
        note.token = step.token;
        note.term().columns = plan.keyNames;
        outcome.notes.push_back(std::move(note));
    } else {
        std::vector<Attribute> columns = leftTable.getEmptyAttributes();
        for (Attribute& column : rightTable.getEmptyAttributes()) {
            columns.push_back(std::move(column));
        }
        origins = left.origins;
        origins.insert(origins.end(), right.origins.begin(), right.origins.end());
        const Relation pair("TEMP", std::move(columns));
        std::optional<RowCondition> condition = resolved(step, pair, origins);
        if (!condition) {
            return false;
        }
        plan = planConditionJoin(*condition, leftTable, left.origins, rightTable, right.origins);
    }
    std::optional<Relation> joined = runJoin(plan, leftTable, rightTable, step.token);
    if (!joined) {
        return false;
    }
    Term result{QueryTable(std::move(*joined)), std::move(origins)};
    const std::string detail = step.condition == QueryStep::noCondition && plan.keyNames.empty()
                                   ? "no shared column: the product"
                                   : howJoined(plan);
    result.node = record(step.condition == QueryStep::noCondition ? "JOIN" : "JOIN ON", detail,
                         result, {left.node, right.node});
    stack.push_back(std::move(result));
    return true;
}

bool QueryRunner::combine(const QueryStep& step) {
    Term right = pop();
    Term left = pop();
    const std::vector<std::string> leftColumns = left.table.get().getAttributeNames();
    // A union holds the rows of its first table at least.
    // The rows a MINUS or INTERSECT keeps are read where they are, in the
    // left table, rather than copied: the answer is shown from there (three
    // MINUS of two 200,000-row tables: 7.4 MiB beyond the load instead of
    // 11.0, INTERSECT 7.3 instead of 12.2; 2.6% fewer instructions for
    // MINUS, 1.1% more for INTERSECT, which reads past more rows).
#ifndef DBSHELL_PLAIN
    if (step.op != QueryOp::unite) {
        // The widths the display needs are taken as the rows are found, so
        // that it reads them once.
        std::vector<size_t> widths(leftColumns.size(), 0);
        std::optional<std::vector<int32_t>> rows =
            engine.rowsFoundIn(left.table.get(), right.table.get(), step.op == QueryOp::intersect,
                               stop, [&](std::span<const std::string_view> cells) {
                                   for (size_t c = 0; c < cells.size(); ++c) {
                                       widths[c] = std::max(widths[c], shownWidth(cells[c]));
                                   }
                               });
        if (rows) {
            Term result{QueryTable(std::move(left.table), std::move(*rows), std::move(widths)),
                        std::move(left.origins)};
            result.node = record(step.op == QueryOp::minus ? "MINUS" : "INTERSECT", {}, result,
                                 {left.node, right.node});
            stack.push_back(std::move(result));
            return true;
        }
    }
#endif
    const QuerySize least = step.op == QueryOp::unite ? left.table.least() : QuerySize{};
    AlgebraResult combined =
        step.op == QueryOp::unite
            ? engine.setUnion(std::move(left.table).take(), right.table.get(), stop)
        : step.op == QueryOp::minus
            ? engine.setMinus(left.table.get(), right.table.get(), stop)
            : engine.setIntersect(left.table.get(), right.table.get(), stop);
    if (combined.failure != AlgebraFailure::none) {
        // The engine gives back the first table and says so on a second
        // line; the query stops instead, so the first line is its message.
        Failure why =
            refusal(Failure::Kind::notCompatible, firstLineOf(messageFor(combined.failure)),
                    step.token, right.table.get());
        why.term().rightColumns = std::move(why.term().columns);
        why.term().columns = leftColumns;
        return refuse(std::move(why));
    }
    Term result{QueryTable(std::move(combined.table), least), std::move(left.origins)};
    const std::string_view word = step.op == QueryOp::unite   ? "UNION"
                                  : step.op == QueryOp::minus ? "MINUS"
                                                              : "INTERSECT";
    result.node = record(std::string(word), {}, result, {left.node, right.node});
    stack.push_back(std::move(result));
    return true;
}

}  // namespace queryrunning
