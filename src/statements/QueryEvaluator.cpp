#include "statements/QueryEvaluator.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "statements/Messages.h"
#include "statements/QueryShaping.h"
#include "statements/Tokenizer.h"

namespace {

// A refusal of the step at `token`, with the columns of the term it concerns.
Failure refusal(Failure::Kind kind, std::string_view message, size_t token, const Relation& term) {
    Failure why(kind, message, token);
    if (why.message.empty() || why.message.back() != '\n') {
        why.message += '\n';  // a query's message ends its line
    }
    why.term().columns = term.getAttributeNames();
    return why;
}

class Run {
  public:
    Run(const ParsedQuery& parsed, const DBEngine& db, QueryInputs from, const StopRequest* request,
        size_t namesIn = 0)
        : query(parsed), engine(db), inputs(from), stop(request), nesting(namesIn) {}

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
        switch (step.op) {
            case QueryOp::table:
                return table(names[0], step.token);
            case QueryOp::where:
                return where(names[0], names[1], query.nameTokens[step.first]);
            case QueryOp::columns:
                return columns(step, names);
            case QueryOp::rename:
                return rename(step.token, names);
            case QueryOp::unite:
            case QueryOp::minus:
            case QueryOp::times:
                return combine(step);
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
                return named(*text, token);
            }
            Failure why(Failure::Kind::missingTable, tableNotFoundMessage, token,
                        "the name of a table");
            why.message += '\n';
            return refuse(std::move(why));
        }
        if (inputs == QueryInputs::columnsOnly) {
            stack.emplace_back(Relation(stored->getTableName(), stored->getEmptyAttributes()));
        } else {
            stack.emplace_back(stored);
        }
        return true;
    }

    // A named query, run where its name stands. Its refusals (a table closed
    // since it was named) point at the name.
    bool named(const std::string& text, size_t token) {
        if (nesting == maxQueryDepth) {
            return refuse(Failure(Failure::Kind::namesTooDeep, namesTooDeepMessage, token));
        }
        const TokenList tokens = splitTokens(text);
        const QueryParse parsed = parseQuery(tokens, 0, tokens.size());
        QueryRun inner = parsed.failure
                             ? QueryRun{}
                             : Run(parsed.query, engine, inputs, stop, nesting + 1).run();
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
        stack.push_back(std::move(*inner.result));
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
        stack.back() = QueryTable(engine.projection(wanted, term));
        return true;
    }

    bool rename(size_t token, std::span<const std::string_view> names) {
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
            why.term().namesGiven = names.size();
            return refuse(std::move(why));
        }
        engine.rename(renamed, std::move(placeholders),
                      std::vector<std::string>(names.begin(), names.end()));
        stack.emplace_back(std::move(renamed));
        return true;
    }

    bool shape(const QueryStep& step, std::span<const std::string_view> names) {
        const std::span<const size_t> tokens =
            std::span<const size_t>(query.nameTokens).subspan(step.first, step.count);
        Shaped shaped = shapeRows(step, names, tokens, stack.back().get(), stop);
        if (shaped.failure) {
            return refuse(std::move(*shaped.failure));
        }
        stack.back() = QueryTable(std::move(*shaped.table));
        return true;
    }

    bool combine(const QueryStep& step) {
        QueryTable right = pop();
        QueryTable left = pop();
        if (step.op == QueryOp::times) {
            const int64_t rows =
                int64_t{left.get().getRowCount()} * int64_t{right.get().getRowCount()};
            if (rows > INT32_MAX) {
                return refuse(Failure(Failure::Kind::outOfMemory, outOfMemoryMessage, step.token));
            }
            stack.emplace_back(engine.crossProduct(left.get(), right.get(), stop));
            return true;
        }
        const std::vector<std::string> leftColumns = left.get().getAttributeNames();
        AlgebraResult combined = step.op == QueryOp::unite
                                     ? engine.setUnion(std::move(left).take(), right.get(), stop)
                                     : engine.setMinus(left.get(), right.get(), stop);
        if (combined.failure != AlgebraFailure::none) {
            // The engine gives back the first table and says so on a second
            // line; the query stops instead, so the first line is its message.
            Failure why =
                refusal(Failure::Kind::notCompatible, firstLineOf(messageFor(combined.failure)),
                        step.token, right.get());
            why.term().rightColumns = std::move(why.term().columns);
            why.term().columns = leftColumns;
            return refuse(std::move(why));
        }
        stack.emplace_back(std::move(combined.table));
        return true;
    }

    const ParsedQuery& query;
    const DBEngine& engine;
    QueryInputs inputs;
    const StopRequest* stop;
    size_t nesting;  //!< named queries this one runs inside
    std::vector<QueryTable> stack;
    QueryRun outcome;
};

}  // namespace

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
