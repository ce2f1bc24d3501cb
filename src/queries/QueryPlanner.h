// QueryPlanner: how a join of two terms is to run, chosen from its
// condition, for the engine to carry out.
//
// An equality between a column of the left and one of the right, among the
// parts a condition ANDs together, is a key of a hash join; every other part
// that reads one side alone filters that side before the join; what is left
// is tested on the pairs the keys found. Only a condition without such an
// equality tries every pair. A natural join's keys are the names the two
// sides share. Prints nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/Join.h"
#include "queries/QueryColumns.h"
#include "storage/Relation.h"
#include "storage/RowCondition.h"

struct JoinPlan {
    std::optional<RowCondition> leftFilter;   //!< applied to the left before the join
    std::optional<RowCondition> rightFilter;  //!< applied to the right before the join
    JoinPairing pairing;
    //! The keys as a person reads them: "sid" for a shared name, "S.sid = R.sid".
    std::vector<std::string> keyNames;
};

//! The plan of the rows of `left` TIMES `right` for which `condition` holds,
//! its columns those of the left then those of the right.
JoinPlan planConditionJoin(const RowCondition& condition, const Relation& left,
                           const ColumnOrigins& leftOrigins, const Relation& right,
                           const ColumnOrigins& rightOrigins);

//! The plan of the natural join of `left` and `right`: equal on every name
//! the two share (the first column of that name on each side), the right's
//! columns of those names left out.
JoinPlan planNaturalJoin(const Relation& left, const Relation& right);

//! The origins of the natural join's columns: the left's, a shared column
//! answering to the right's tables too, then the right's kept columns'.
ColumnOrigins naturalJoinOrigins(const JoinPlan& plan, const ColumnOrigins& left,
                                 const ColumnOrigins& right);
