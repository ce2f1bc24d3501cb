// QueryGroups: reads the groups of the suffixes that shape a query's rows,
// for the query's parser, from the token after their "(" up to their ")":
//
//   ORDER ( key { [ "," ] key } )      key  := column [ ASC | DESC ]
//   FIRST ( n )                        n    := decimal digits
//   GROUP ( item { [ "," ] item } )    item := column
//                                            | FUNC ( column ) [ AS name ]
//                                            | COUNT ( * ) [ AS name ]
//                                      FUNC := COUNT | SUM | MIN | MAX | AVG
//
// The names a group gives its step, in ParsedQuery::names:
//   - ORDER: two a key: the column, then ASC, DESC or an empty name;
//   - FIRST: one, the count as typed;
//   - GROUP: three an item: the function (an empty name for a column), the
//     column ("*" for COUNT ( * )) and the name after AS (or an empty name).
// Each name's token is where it was read; a name left empty has the token of
// the name before it. Prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "language/Grammar.h"
#include "language/Outcome.h"
#include "language/TokenList.h"

//! Where in a group the tokens ended, for completion.
enum class GroupPlace : uint8_t {
    item,           //!< a column or, in GROUP, a function may stand
    afterKey,       //!< ORDER: ASC, DESC, a column, "," or ")"
    afterItem,      //!< GROUP, after a column or a function's ")": an item, "," or ")"
    afterFunction,  //!< GROUP, after a function's ")": AS too
    functionOpen,   //!< the "(" after a function
    inFunction,     //!< a function's column
    functionClose,  //!< the ")" of a function
    alias,          //!< the name after AS
    count,          //!< FIRST's count
};

//! What reading a group gave.
struct GroupRead {
    bool whole = false;   //!< read up to and past its ")"
    bool ranOut = false;  //!< the tokens ended inside it
    size_t names = 0;     //!< names added
    GroupPlace place = GroupPlace::item;
    // Not whole: why, at the token `at` (an index among the tokens read).
    Failure::Kind kind = Failure::Kind::syntax;
    std::string_view expected;
    size_t at = 0;
};

//! Reads the group of `op` (order, first or group) from tokens[pos] up to
//! its ")", before `end`, adding its names and their tokens' indices in the
//! line; `pos` ends past the ")" or where it failed. The failure is
//! "Syntax error! 3" (kind syntax, or noSuchFunction for a word before "("
//! that is no function, or allNotCounted for "*" in another function than
//! COUNT).
GroupRead readShapingGroup(QueryOp op, const TokenList& tokens, size_t& pos, size_t end,
                           std::vector<std::string_view>& names, std::vector<size_t>& nameTokens);
