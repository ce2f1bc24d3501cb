// QueryRunner: the run of a parsed query's program behind runQuery and
// columnsOfLastTerm (QueryEvaluator.h), a stack of terms, shared by the two
// units that run its steps: QueryEvaluator.cpp the run and its tables,
// QuerySuffixes.cpp the suffixes that change one term, QueryCombining.cpp the
// steps that combine two terms (UNION, MINUS, INTERSECT, TIMES, JOIN). Only
// those three include it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "queries/QueryColumns.h"
#include "queries/QueryEvaluator.h"
#include "queries/QueryPlanner.h"

namespace queryrunning {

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

//! A refusal of the step at `token`, with the columns of the term it
//! concerns; its message ends its line.
Failure refusal(Failure::Kind kind, std::string_view message, size_t token, const Relation& term);

//! Runs one parsed query on the engine's tables.
class QueryRunner {
  public:
    QueryRunner(const ParsedQuery& parsed, const DBEngine& db, QueryInputs from,
                const StopRequest* request, bool explain, size_t namesIn = 0)
        : query(parsed),
          engine(db),
          inputs(from),
          stop(request),
          explaining(explain),
          nesting(namesIn) {}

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

    // A named query, run where its name stands, its columns from the table
    // of its name. Its refusals (a table closed since it was named) point at
    // the name.
    bool named(std::string_view name, const std::string& text, size_t token);

    // DISTINCT, ORDER, FIRST or GROUP on the term on top; a GROUP's columns
    // come from where the term's columns did, its aggregates from no table.
    bool shape(const QueryStep& step, std::span<const std::string_view> names);

    // How a shaping step ran, as EXPLAIN says it: its keys, its grouping
    // columns, its count.
    static std::string shapingDetail(QueryOp op, std::span<const std::string_view> names);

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
    size_t nesting;                //!< named queries this one runs inside
    bool lastBuiltOnLeft = false;  //!< where the last join built its hash
    std::vector<Term> stack;
    QueryRun outcome;
};

}  // namespace queryrunning
