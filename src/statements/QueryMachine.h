// QueryMachine: the stack machine that runs a query's program (see
// QueryEvaluator), shared by the units that define its steps: the terms and
// their suffixes (QueryEvaluator.cpp), the binary words and the joins
// (QueryJoins.cpp). Internal to the statement layer. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DBEngine.h"
#include "io/StopRequest.h"
#include "statements/Outcome.h"
#include "statements/QueryColumns.h"
#include "statements/QueryEvaluator.h"
#include "statements/QueryParser.h"
#include "statements/QueryPlanner.h"
#include "storage/Relation.h"
#include "storage/RowCondition.h"

namespace querymachine {

//! A refusal of the step at `token`, with the columns of the term it concerns.
Failure refusal(Failure::Kind kind, std::string_view message, size_t token, const Relation& term);
//! The refusal of a result past the rows or the memory a table may take.
Failure tooManyRows(size_t token);
//! The bytes of `size` as the ceiling is asked for them; past what a
//! uint64_t holds, as many as it holds.
uint64_t bytesOf(QuerySize size);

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
        bool explain)
        : query(parsed), engine(db), inputs(from), stop(request), explaining(explain) {}
    QueryRun run();
    //! The columns of the top term, or of the two on top, as completion offers them.
    std::optional<std::vector<std::string>> offeredColumns(bool pair);

  private:
    static const Relation& shapeOf(const Term& term);
    bool refuse(Failure why);
    // Records an operation of the plan, when one is kept; gives its number.
    size_t record(std::string operation, std::string detail, const Term& term,
                  std::vector<size_t> inputsRead);
    // Makes a waiting product the table it stands for.
    bool settle(Term& term);
    Term pop();
    bool apply(const QueryStep& step);
    bool table(std::string_view name, size_t token);
    // A suffix of a binary word's right operand that names a column its
    // left operand has too: a person is told where it bound.
    void noteBinding(const QueryStep& step, std::span<const std::string_view> names);
    // The condition of `step` resolved on `term`'s columns, its notes kept.
    std::optional<RowCondition> resolved(const QueryStep& step, const Relation& columns,
                                         const ColumnOrigins& origins);
    bool where(const QueryStep& step);
    bool columns(const QueryStep& step, std::span<const std::string_view> names);
    bool rename(size_t token, std::span<const std::string_view> names);
    bool times(const QueryStep& step);
    // ( A TIMES B ) WHERE ( condition ): the join of A and B on it.
    bool whereOverProduct(const QueryStep& step);
    // How a plan ran, as EXPLAIN says it.
    std::string howJoined(const JoinPlan& plan) const;
    // Runs a planned join: each side filtered first where the plan says so.
    std::optional<Relation> runJoin(const JoinPlan& plan, const Relation& left,
                                    const Relation& right, size_t token);
    bool join(const QueryStep& step);
    bool combine(const QueryStep& step);
    const ParsedQuery& query;
    const DBEngine& engine;
    QueryInputs inputs;
    const StopRequest* stop;
    bool explaining;
    bool lastBuiltOnLeft = false;  //!< where the last join built its hash
    std::vector<Term> stack;
    QueryRun outcome;
};

}  // namespace querymachine
