#include "statements/QueryEvaluator.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "memory/LargeMemory.h"
#include "statements/Messages.h"
#include "statements/QueryColumns.h"
#include "statements/QueryConditions.h"
#include "statements/QueryPlanner.h"
#include "statements/QueryShaping.h"
#include "statements/Tokenizer.h"

namespace {

// A refusal of the step at `token`, with the columns of the term it concerns.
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

// What a step leaves on the stack: a table and where its columns came from.
// A TIMES waits, as its two sides, for the step after it: a WHERE makes a
// join of it, anything else the product.
struct Term {
    Term(QueryTable from, ColumnOrigins columnOrigins)
        : table(std::move(from)), origins(std::move(columnOrigins)) {}
    QueryTable table;
    ColumnOrigins origins;
    size_t node = 0;                  //!< its operation in the plan, when one is kept
    std::optional<QueryTable> right;  //!< a waiting product's right side; `table` is its left
    Relation shape{"TEMP"};           //!< a waiting product's columns, without cells
    size_t timesToken = 0;
};

class Run {
  public:
    Run(const ParsedQuery& parsed, const DBEngine& db, QueryInputs from, const StopRequest* request,
        bool explain, size_t namesIn = 0)
        : query(parsed),
          engine(db),
          inputs(from),
          stop(request),
          explaining(explain),
          nesting(namesIn) {}

    QueryRun run() {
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

    //! The columns of the top term, or of the two on top, as completion offers them.
    std::optional<std::vector<std::string>> offeredColumns(bool pair) {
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
            if (std::count(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(bare),
                           names[c]) > 1) {
                names.push_back(qualified[c]);
            }
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }

  private:
    static const Relation& shapeOf(const Term& term) {
        return term.right ? term.shape : term.table.get();
    }

    // Gives back false so that a step can store its failure and end the run in one return
    // statement.
    bool refuse(Failure why) {
        outcome.failure = std::move(why);
        return false;
    }

    // Records an operation of the plan, when one is kept; gives its number.
    size_t record(std::string operation, std::string detail, const Term& term,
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

    // Makes a waiting product the table it stands for.
    bool settle(Term& term) {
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

    Term pop() {
        Term top = std::move(stack.back());
        stack.pop_back();
        return top;
    }

    bool apply(const QueryStep& step) {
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

    bool table(std::string_view name, size_t token) {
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

    // A named query, run where its name stands, its columns from the table
    // of its name. Its refusals (a table closed since it was named) point at
    // the name.
    bool named(std::string_view name, const std::string& text, size_t token) {
        if (nesting == maxQueryDepth) {
            return refuse(Failure(Failure::Kind::namesTooDeep, namesTooDeepMessage, token));
        }
        const TokenList tokens = splitTokens(text);
        const QueryParse parsed = parseQuery(tokens, 0, tokens.size());
        QueryRun inner = parsed.failure
                             ? QueryRun{}
                             : Run(parsed.query, engine, inputs, stop, false, nesting + 1).run();
        if (parsed.failure || inner.failure) {
            const Failure& failed = parsed.failure ? *parsed.failure : *inner.failure;
            return refuse(Failure(
                failed.kind == Failure::Kind::namesTooDeep ? failed.kind : Failure::Kind::plain,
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

    // DISTINCT, ORDER, FIRST or GROUP on the term on top; a GROUP's columns
    // come from where the term's columns did, its aggregates from no table.
    bool shape(const QueryStep& step, std::span<const std::string_view> names) {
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
                origins.push_back(from < 0 ? ColumnOrigin{}
                                           : term.origins[static_cast<size_t>(from)]);
            }
            term.origins = std::move(origins);
        }
        // An ORDER holds every row of its term; the others may hold fewer.
        term.table =
            QueryTable(std::move(*shaped.table), step.op == QueryOp::order ? least : QuerySize{});
        static constexpr std::string_view words[] = {"DISTINCT", "ORDER", "FIRST", "GROUP"};
        const auto word =
            words[static_cast<size_t>(step.op) - static_cast<size_t>(QueryOp::distinct)];
        term.node = record(std::string(word), shapingDetail(step.op, names), term, {term.node});
        return true;
    }

    // How a shaping step ran, as EXPLAIN says it: its keys, its grouping
    // columns, its count.
    static std::string shapingDetail(QueryOp op, std::span<const std::string_view> names) {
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

    // A suffix of a binary word's right operand that names a column its
    // left operand has too: a person is told where it bound.
    void noteBinding(const QueryStep& step, std::span<const std::string_view> names) {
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

    // The condition of `step` resolved on `term`'s columns, its notes kept.
    std::optional<RowCondition> resolved(const QueryStep& step, const Relation& columns,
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

    bool where(const QueryStep& step) {
        Term& term = stack.back();
        std::optional<RowCondition> condition = resolved(step, term.table.get(), term.origins);
        if (!condition) {
            return false;
        }
        term.table = QueryTable(engine.selectWhere(term.table.get(), *condition, stop));
        term.node = record("WHERE", "filter", term, {term.node});
        return true;
    }

    bool columns(const QueryStep& step, std::span<const std::string_view> names) {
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

    bool rename(size_t token, std::span<const std::string_view> names) {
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

    bool times(const QueryStep& step) {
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

    // ( A TIMES B ) WHERE ( condition ): the join of A and B on it.
    bool whereOverProduct(const QueryStep& step) {
        Term& product = stack.back();
        std::optional<RowCondition> condition = resolved(step, product.shape, product.origins);
        if (!condition) {
            return false;
        }
        const Relation& left = product.table.get();
        const Relation& right = product.right->get();
        const size_t width = left.viewAttributes().size();
        const ColumnOrigins leftOrigins(
            product.origins.begin(), product.origins.begin() + static_cast<std::ptrdiff_t>(width));
        const ColumnOrigins rightOrigins(
            product.origins.begin() + static_cast<std::ptrdiff_t>(width), product.origins.end());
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

    // How a plan ran, as EXPLAIN says it.
    std::string howJoined(const JoinPlan& plan) const {
        std::string text;
        if (plan.spec.keys.empty()) {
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
        if (!plan.spec.rest.empty()) {
            text += "; the rest of the condition on each pair";
        }
        return text;
    }

    // Runs a planned join: each side filtered first where the plan says so.
    std::optional<Relation> runJoin(const JoinPlan& plan, const Relation& left,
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
        if (plan.spec.keys.empty() && plan.spec.rest.empty() &&
            int64_t{leftSide.getRowCount()} * int64_t{rightSide.getRowCount()} > INT32_MAX) {
            refuse(tooManyRows(token));
            return std::nullopt;
        }
        JoinResult joined = engine.join(leftSide, rightSide, plan.spec, stop);
        if (joined.tooManyRows) {
            refuse(tooManyRows(token));
            return std::nullopt;
        }
        lastBuiltOnLeft = joined.builtOnLeft;
        return std::move(joined.table);
    }

    bool join(const QueryStep& step) {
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
            plan =
                planConditionJoin(*condition, leftTable, left.origins, rightTable, right.origins);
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

    bool combine(const QueryStep& step) {
        Term right = pop();
        Term left = pop();
        const std::vector<std::string> leftColumns = left.table.get().getAttributeNames();
        // A union holds the rows of its first table at least.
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

    const ParsedQuery& query;
    const DBEngine& engine;
    QueryInputs inputs;
    const StopRequest* stop;
    bool explaining;
    size_t nesting;                //!< named queries this one runs inside
    bool lastBuiltOnLeft = false;  //!< where the last join built its hash
    std::vector<Term> stack;
    QueryRun outcome;
};

}  // namespace

QuerySize sizeOf(const Relation& table) {
    double bytes = 0;
    for (const Attribute& column : table.viewAttributes()) {
        bytes += static_cast<double>(column.allCells().size());
    }
    return {static_cast<double>(table.getRowCount()), bytes};
}

QueryRun runQuery(const ParsedQuery& query, const DBEngine& engine, QueryInputs inputs,
                  const StopRequest* stop, bool explain) {
    return Run(query, engine, inputs, stop, explain).run();
}

std::optional<std::vector<std::string>> columnsOfLastTerm(const ParsedQuery& query,
                                                          const DBEngine& engine, bool pair) {
    return Run(query, engine, QueryInputs::columnsOnly, nullptr, false).offeredColumns(pair);
}
