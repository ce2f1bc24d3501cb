#include "statements/QueryEvaluator.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "memory/LargeMemory.h"
#include "statements/Messages.h"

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
    why.termColumns = term.getAttributeNames();
    return why;
}

// The bytes of `size` as the ceiling is asked for them; past what a
// uint64_t holds, as many as it holds.
uint64_t bytesOf(QuerySize size) {
    return size.bytes < 0x1p63 ? static_cast<uint64_t>(size.bytes) : UINT64_MAX;
}

class Run {
  public:
    Run(const ParsedQuery& parsed, const DBEngine& db, QueryInputs from, const StopRequest* request)
        : query(parsed), engine(db), inputs(from), stop(request) {}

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
        if (stopAsked(stop)) {
            outcome.stopped = true;
        } else if (!stack.empty()) {
            outcome.result.emplace(std::move(stack.back()));
        }
        return std::move(outcome);
    }

  private:
    QueryTable pop() {
        QueryTable top = std::move(stack.back());
        stack.pop_back();
        return top;
    }

    bool refuse(Failure why) {
        outcome.failure = std::move(why);
        return false;
    }

    bool apply(const QueryStep& step) {
        const std::span<const std::string_view> names = query.namesOf(step);
        switch (step.kind) {
            case QueryStep::Kind::table:
                return table(names[0], step.token);
            case QueryStep::Kind::where:
                return where(names[0], names[1], query.nameTokens[step.first]);
            case QueryStep::Kind::columns:
                return columns(step, names);
            case QueryStep::Kind::rename:
                return rename(step.token, names);
            case QueryStep::Kind::unite:
            case QueryStep::Kind::minus:
            case QueryStep::Kind::times:
                return combine(step);
        }
        return false;
    }

    bool table(std::string_view name, size_t token) {
        const Relation* stored = engine.findTable(name);
        if (stored == nullptr) {
            Failure why;
            why.kind = Failure::Kind::missingTable;
            why.message = tableNotFoundMessage;
            why.message += '\n';
            why.token = token;
            why.expected = "the name of a table";
            return refuse(std::move(why));
        }
        if (inputs == QueryInputs::columnsOnly) {
            stack.emplace_back(Relation(stored->getTableName(), stored->getEmptyAttributes()),
                               sizeOf(*stored));
        } else {
            stack.emplace_back(stored);
        }
        return true;
    }

    bool where(std::string_view column, std::string_view cell, size_t columnToken) {
        AlgebraResult selected = engine.selection(column, cell, stack.back().get(), stop);
        if (selected.failure != AlgebraFailure::none) {
            return refuse(refusal(Failure::Kind::noSuchColumn, messageFor(selected.failure),
                                  columnToken, stack.back().get()));
        }
        stack.back() = QueryTable(std::move(selected.table));
        return true;
    }

    bool columns(const QueryStep& step, std::span<const std::string_view> names) {
        // The engine skips a name no column has; a person who typed it is told.
        const Relation& term = stack.back().get();
        for (size_t i = 0; i < names.size(); ++i) {
            if (term.getAttributeByName(names[i]) == nullptr) {
                return refuse(refusal(Failure::Kind::noSuchColumn,
                                      messageFor(AlgebraFailure::noSuchAttribute),
                                      query.nameTokens[step.first + i], term));
            }
        }
        const std::vector<std::string> wanted(names.begin(), names.end());
        const QuerySize least = stack.back().least();
        Relation chosen = engine.projection(wanted, term);
        // A projection is named after its input: along a chain of them each
        // name would be longer than the last, and copied once more. No
        // result of a query is shown by its name (INTO gives the one it
        // keeps), so each gets a short one.
        chosen.setTableName("TEMP");
        // Every cell holds its line feed at least.
        stack.back() = QueryTable(std::move(chosen),
                                  {least.rows, least.rows * static_cast<double>(names.size())});
        return true;
    }

    bool rename(size_t token, std::span<const std::string_view> names) {
        const QuerySize least = stack.back().least();
        Relation renamed = pop().take();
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
            why.columnCount = names.size();
            return refuse(std::move(why));
        }
        engine.rename(renamed, std::move(placeholders),
                      std::vector<std::string>(names.begin(), names.end()));
        stack.emplace_back(std::move(renamed), least);
        return true;
    }

    bool combine(const QueryStep& step) {
        QueryTable right = pop();
        QueryTable left = pop();
        if (step.kind == QueryStep::Kind::times) {
            // Each cell of a side is repeated once for each row of the other.
            const QuerySize l = left.least();
            const QuerySize r = right.least();
            const QuerySize product{l.rows * r.rows, l.bytes * r.rows + r.bytes * l.rows};
            if (product.rows > INT32_MAX || !fitsUnderCeiling(bytesOf(product))) {
                Failure why;
                why.kind = Failure::Kind::outOfMemory;
                why.message = outOfMemoryMessage;
                why.token = step.token;
                return refuse(std::move(why));
            }
            stack.emplace_back(engine.crossProduct(left.get(), right.get(), stop), product);
            return true;
        }
        // A union holds the rows of its first table at least.
        const QuerySize least = step.kind == QueryStep::Kind::unite ? left.least() : QuerySize{};
        const std::vector<std::string> leftColumns = left.get().getAttributeNames();
        AlgebraResult combined = step.kind == QueryStep::Kind::unite
                                     ? engine.setUnion(std::move(left).take(), right.get(), stop)
                                     : engine.setMinus(left.get(), right.get(), stop);
        if (combined.failure != AlgebraFailure::none) {
            // The engine gives back the first table and says so on a second
            // line; the query stops instead, so the first line is its message.
            Failure why =
                refusal(Failure::Kind::notCompatible, firstLineOf(messageFor(combined.failure)),
                        step.token, right.get());
            why.rightColumns = std::move(why.termColumns);
            why.termColumns = leftColumns;
            return refuse(std::move(why));
        }
        stack.emplace_back(std::move(combined.table), least);
        return true;
    }

    const ParsedQuery& query;
    const DBEngine& engine;
    QueryInputs inputs;
    const StopRequest* stop;
    std::vector<QueryTable> stack;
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
                  const StopRequest* stop) {
    return Run(query, engine, inputs, stop).run();
}

std::optional<std::vector<std::string>> columnsOfLastTerm(const ParsedQuery& query,
                                                          const DBEngine& engine) {
    QueryRun run = runQuery(query, engine, QueryInputs::columnsOnly);
    if (!run.result) {
        return std::nullopt;
    }
    return run.result->get().getAttributeNames();
}
