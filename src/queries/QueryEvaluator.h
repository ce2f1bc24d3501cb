// QueryEvaluator: runs a parsed query's program (see QueryParser) through the
// engine's algebra, with a stack of tables.
//
// A table's name stands for the catalog's first table of that name, read
// where it is: a query copies a stored table only where an operation must
// change it (RENAME) or starts from it (the left side of UNION). Each
// term's columns remember the tables they came from (see QueryColumns).
// The steps:
//   - WHERE ( condition ): DBEngine::selectWhere, the condition resolved
//     against the term's columns (see QueryConditions);
//   - COLUMNS ( ... ): the columns each name names, in request order;
//   - RENAME ( ... ): a new name for every column, in order, through
//     DBEngine::rename;
//   - AS alias: the term's columns come from the table `alias`;
//   - UNION, MINUS, INTERSECT, TIMES: DBEngine::setUnion, setMinus,
//     setIntersect and crossProduct;
//   - JOIN, with or without ON: DBEngine::join, as the planner (see
//     QueryPlanner) lays it out. A WHERE directly after a TIMES is planned
//     with it as a join on its condition, never run as a product filtered.
//   - DISTINCT, ORDER, FIRST, GROUP: see QueryShaping; a GROUP's columns
//     come from where the term's did, its aggregates from no table.
// A name no table has that names a query (LET) stands for that query's
// result, run where it stands, its columns from the table of that name;
// named queries nest at most maxQueryDepth deep, so that one that uses
// itself is refused.
// Run on the columns alone (empty copies of the tables), a query meets every
// refusal it would meet on the rows, at once; so the shell does that first.
// Prints nothing. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DBEngine.h"
#include "io/StopRequest.h"
#include "language/Outcome.h"
#include "queries/QueryParser.h"
#include "storage/Relation.h"

//! The least a table of a query holds on the rows: its rows, and the bytes
//! of its cells (each with its line feed). A run on the columns alone has
//! empty tables, and carries what the stored ones hold through the steps
//! that tell (a product's rows are those of its sides multiplied), so that
//! a result too large is refused before anything is built.
struct QuerySize {
    double rows = 0;
    double bytes = 0;
};

//! What `table` holds.
QuerySize sizeOf(const Relation& table);

//! A table a step of a query gives: one of the catalog, read where it is, or
//! a result the query owns. Moving it keeps get() valid.
class QueryTable {
  public:
    //! The stored table, which must outlive this.
    explicit QueryTable(const Relation* stored) : table(stored), size(sizeOf(*stored)) {}
    //! A result, holding at least `atLeast` on the rows (what it holds when
    //! more).
    explicit QueryTable(Relation result, QuerySize atLeast = {})
        : owned(std::make_unique<Relation>(std::move(result))), table(owned.get()) {
        const QuerySize held = sizeOf(*table);
        size = {std::max(held.rows, atLeast.rows), std::max(held.bytes, atLeast.bytes)};
    }

    const Relation& get() const { return *table; }
    //! The least it holds on the rows.
    QuerySize least() const { return size; }
    //! The table as a value to change: the result itself, or a copy of the
    //! stored table. The QueryTable is spent afterwards.
    Relation take() && {
        if (owned) {
            return std::move(*owned);
        }
        return *table;
    }

  private:
    std::unique_ptr<Relation> owned;
    const Relation* table;
    QuerySize size;
};

//! One operation of a query as it ran, for EXPLAIN: what it did, the
//! columns it gave (qualified), its rows, and the operations it read.
struct PlanNode {
    std::string operation;
    std::string detail;  //!< a join's keys and how it ran, a condition's words
    std::vector<std::string> columns;
    int32_t rows = 0;
    std::vector<size_t> inputs;  //!< nodes before this one
};

//! The refusal of a named query that runs inside too many others.
inline constexpr std::string_view namesTooDeepMessage =
    "FAILURE TO QUERY: named queries nest more than 100 deep.\n";

//! What running a query gave.
struct QueryRun {
    //! The table the last term gave, when no step failed and none was stopped.
    std::optional<QueryTable> result;
    //! Why a step was refused: the engine's message (as one line), the token
    //! of the line it concerns and the column names the hint shows.
    std::optional<Failure> failure;
    bool stopped = false;  //!< the stop request was made before the end
    //! Notes for a person at a terminal (a hint alone each), in the order found.
    std::vector<Failure> notes;
    //! The operations, inputs before the operation that reads them; the
    //! result's last. Filled when asked for.
    std::vector<PlanNode> plan;
};

//! Which tables a query runs on.
enum class QueryInputs : uint8_t {
    rows,        //!< the catalog's tables, with their rows
    columnsOnly  //!< empty copies of them: the result's columns, and every refusal
};

//! Runs the steps of `query` and gives the table on top of the stack after
//! the last of them: the result of a whole query, or, for the steps of a
//! query that ends early, the term before its end. A missing table is
//! refused with tableNotFoundMessage; a product of more rows than a table
//! holds (2^31 - 1), or of more bytes than the memory ceiling would grant,
//! with outOfMemoryMessage, before it is built (on the columns alone too,
//! from what the stored tables hold). `stop` is polled between the steps
//! and inside the long ones. When memory runs out (std::bad_alloc,
//! passed on), nothing is left of the run.
//! A join's result past that size is refused the same way. With
//! `explain`, the run's plan is kept too.
QueryRun runQuery(const ParsedQuery& query, const DBEngine& engine, QueryInputs inputs,
                  const StopRequest* stop = nullptr, bool explain = false);

//! The column names of the term before the end of the steps read so far,
//! from a run on the columns alone, each bare name once and, where two
//! columns share it, the qualified ones too; with `pair`, of the two terms
//! on top (a JOIN's, for its ON); nullopt when a step is refused.
std::optional<std::vector<std::string>> columnsOfLastTerm(const ParsedQuery& query,
                                                          const DBEngine& engine,
                                                          bool pair = false);
