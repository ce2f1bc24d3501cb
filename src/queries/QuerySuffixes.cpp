// The steps of a query's run (QueryRunner.h) that change one term: WHERE,
// COLUMNS and RENAME, and the shaping suffixes (DISTINCT, ORDER, FIRST,
// GROUP), with the notes and plans they leave for a person.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "display/Messages.h"
#include "memory/LargeMemory.h"
#include "queries/QueryColumns.h"
#include "queries/QueryConditions.h"
#include "queries/QueryPlanner.h"
#include "queries/QueryRunner.h"
#include "queries/QueryShaping.h"
#include "storage/RowBlocks.h"

namespace queryrunning {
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
