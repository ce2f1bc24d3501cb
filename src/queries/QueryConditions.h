// QueryConditions: a condition as the query's parser read it, resolved
// against the columns of the term it filters (or of the pair a join
// relates) into a RowCondition the engine tests row by row.
//
// An operand is, in this order: a quoted token, the text between its
// quotes; a name of one column of the term (see columnsNamed), that column,
// numeric when its type is; a number, numeric; anything else is refused as
// a column the term lacks, so that a misspelt column is never compared as
// text in silence. A bare name the term holds more than once is refused as
// ambiguous, as is a qualified one that names two columns. Prints nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "language/Outcome.h"
#include "queries/QueryColumns.h"
#include "queries/QueryParser.h"
#include "storage/Relation.h"
#include "storage/RowCondition.h"

struct ResolvedCondition {
    RowCondition condition;
    //! Why it could not be resolved: noSuchColumn or ambiguousColumn, at
    //! the operand's token, with the term's column names (the qualified
    //! ones that tell them apart, for an ambiguous name).
    std::optional<Failure> failure;
    //! Notes for a person: a quoted number compared as text with a numeric
    //! column (quotedNumber, at its token).
    std::vector<Failure> notes;
    //! The names a column operand used, by their index in ParsedQuery::names.
    std::vector<size_t> columnNames;
};

//! Resolves the condition of `step` (a WHERE, or a JOIN with ON) of `query`
//! against the columns of `table`, whose origins are `origins`.
ResolvedCondition resolveCondition(const ParsedQuery& query, const QueryStep& step,
                                   const Relation& table, const ColumnOrigins& origins);
