// RowCondition: a condition on the cells of one row, ready to be tested row
// after row: comparisons of cells (by their position in the row) and values,
// joined by AND, OR and NOT. AND and OR hold any number of parts, so that a
// long chain of them nests no deeper than one; a test stops at the first
// part that decides it. Cells and values compare by the comparison rule
// (see Comparison): as numbers where both sides are numeric and both are
// numbers, else as text. A plain value class that owns its values; it
// prints nothing and knows nothing of names, which the caller has resolved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/StopRequest.h"
#include "storage/Relation.h"

//! How a comparison relates its two sides.
enum class CompareOp : uint8_t { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };

//! True when a three-way comparison's result `order` satisfies `op`.
bool satisfies(CompareOp op, int order);
//! The operator that holds of (b, a) exactly when `op` holds of (a, b).
CompareOp mirrored(CompareOp op);

//! One side of a comparison: the cell at a position of the row, or a value.
struct RowOperand {
    bool isColumn = false;
    size_t column = 0;     //!< isColumn: the cell's position in the row
    std::string value;     //!< otherwise: the value, without quotes
    bool numeric = false;  //!< a cell of a numeric column, or an unquoted number
};

class RowCondition {
  public:
    struct Node {
        enum class Kind : uint8_t { compare, both, either, negate };
        Kind kind = Kind::compare;
        CompareOp op = CompareOp::equal;  //!< compare
        RowOperand left;                  //!< compare
        RowOperand right;                 //!< compare
        //! both and either: all their parts; negate: the one it negates
        std::vector<uint32_t> parts;
    };

    //! Adds a node, whose parts were added before it, and gives its number.
    //! The node added last is the root, unless setRoot says otherwise.
    uint32_t add(Node node);
    uint32_t compare(RowOperand left, CompareOp op, RowOperand right);
    //! `kind` (both or either) of `first` and `second`; when `first` is a
    //! node of that kind already, `second` joins its parts instead.
    uint32_t combine(Node::Kind kind, uint32_t first, uint32_t second);
    //! NOT `inner`; NOT NOT x is x.
    uint32_t negate(uint32_t inner);
    void setRoot(uint32_t node) { top = node; }

    bool empty() const { return nodes.empty(); }
    //! True when the condition holds of a row whose cells are `row`.
    //! Requires every column position named to be inside the row.
    bool holds(std::span<const std::string_view> row) const { return holdsAt(top, row); }

    const std::vector<Node>& viewNodes() const { return nodes; }
    uint32_t root() const { return top; }

  private:
    bool holdsAt(uint32_t at, std::span<const std::string_view> row) const;
    std::vector<Node> nodes;
    uint32_t top = 0;
};

//! A table named "TEMP" with the columns of `table` and, in order, its rows
//! for which `condition` holds, each tested once. The rows are read twice in
//! order, the first time for the size of the result, which is then made
//! whole at once, so that the result takes no more memory than its cells
//! and a bit a row. When `stop` asks, polled every few thousand rows, the
//! result has the columns and no rows.
Relation filterRows(const Relation& table, const RowCondition& condition,
                    const StopRequest* stop = nullptr);
