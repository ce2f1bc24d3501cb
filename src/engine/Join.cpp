#include "engine/Join.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "storage/Comparison.h"
#include "storage/RowBlocks.h"
#include "storage/RowIndex.h"

namespace {

// The hash of a row's key cells, a number hashed as the key all numbers
// equal to it share, so that the hash agrees with the comparison rule.
class KeyHasher {
  public:
    explicit KeyHasher(const std::vector<JoinSpec::Key>& joinKeys)
        : keys(joinKeys), cells(joinKeys.size()), scratch(joinKeys.size()) {}

    //! The hash of the key cells `cellOf(i)` gives for each key i.
    template <typename CellOf>
    size_t hash(CellOf&& cellOf) {
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string_view cell = cellOf(i);
            cells[i] = keys[i].numeric ? numberKey(cell, scratch[i]) : cell;
        }
        return hashCells(cells);
    }

  private:
    const std::vector<JoinSpec::Key>& keys;
    std::vector<std::string_view> cells;
    std::vector<std::string> scratch;
};

// The rows of the side a join's hash is built on, chained by the slot their
// hash picks, each chain in row order.
class KeyTable {
  public:
    static constexpr int32_t none = -1;

    KeyTable(const Relation& built, const std::vector<JoinSpec::Key>& joinKeys, bool onLeft)
        : table(built), keys(joinKeys), left(onLeft) {
        const auto rows = static_cast<size_t>(built.getRowCount());
        heads.assign(std::bit_ceil(std::max<size_t>(16, rows * 2)), none);
        next.assign(rows, none);
        hashes.assign(rows, 0);
        KeyHasher hasher(keys);
        const std::vector<Attribute>& columns = built.viewAttributes();
        // From the last row to the first, each put at the head of its chain,
        // so that every chain lists its rows in order.
        for (size_t r = rows; r-- > 0;) {
            const auto row = static_cast<int32_t>(r);
            const size_t h = hasher.hash([&](size_t i) { return columns[column(i)].cellAt(row); });
            hashes[r] = h;
            int32_t& head = heads[h & (heads.size() - 1)];
            next[r] = head;
            head = row;
        }
    }

    //! The first row whose hash may be `hash`, then next(row) for the others.
    int32_t first(size_t hash) const { return heads[hash & (heads.size() - 1)]; }
    int32_t following(int32_t row) const { return next[static_cast<size_t>(row)]; }
    size_t hashOf(int32_t row) const { return hashes[static_cast<size_t>(row)]; }
    //! True when built row `row` has the keys `probeCell(i)` gives, each
    //! compared by the comparison rule.
    template <typename CellOf>
    bool keysEqual(int32_t row, CellOf&& probeCell) const {
        const std::vector<Attribute>& columns = table.viewAttributes();
        for (size_t i = 0; i < keys.size(); ++i) {
            const std::string_view built = columns[column(i)].cellAt(row);
            if (compareValues(probeCell(i), keys[i].numeric, built, keys[i].numeric) != 0) {
                return false;
            }
        }
        return true;
    }

  private:
    size_t column(size_t i) const { return left ? keys[i].left : keys[i].right; }
    const Relation& table;
    const std::vector<JoinSpec::Key>& keys;
    bool left;
    std::vector<int32_t> heads;
    std::vector<int32_t> next;
    std::vector<size_t> hashes;
};

// The result's columns, filled in two passes: the first counts the rows and
// the bytes of each column, the second, after the room is made, adds them.
class Output {
  public:
    Output(const Relation& leftTable, const Relation& rightTable, const JoinSpec& spec)
        : right(rightTable), columns(leftTable.getEmptyAttributes()) {
        const std::vector<Attribute> rightColumns = rightTable.getEmptyAttributes();
        if (spec.rightKept) {
            kept = *spec.rightKept;
        } else {
            for (size_t c = 0; c < rightColumns.size(); ++c) {
                kept.push_back(c);
            }
        }
        for (const size_t c : kept) {
            columns.push_back(rightColumns[c]);
        }
        bytes.assign(columns.size(), 0);
    }

    //! Starts the second pass, after the first counted everything.
    void makeRoom() {
        for (size_t k = 0; k < columns.size(); ++k) {
            columns[k].reserve(rows, bytes[k]);
        }
        counting = false;
    }
    //! The pair of the left row whose cells are `leftCells` and right row `r`.
    //! False, in the first pass, once there are more rows than a table holds.
    bool add(std::span<const std::string_view> leftCells, int32_t r) {
        const std::vector<Attribute>& rightColumns = right.viewAttributes();
        const size_t width = leftCells.size();
        if (counting) {
            if (++rows > static_cast<size_t>(INT32_MAX)) {
                return false;
            }
            for (size_t k = 0; k < width; ++k) {
                bytes[k] += leftCells[k].size();
            }
            for (size_t k = 0; k < kept.size(); ++k) {
                bytes[width + k] += rightColumns[kept[k]].cellAt(r).size();
            }
            return true;
        }
        for (size_t k = 0; k < width; ++k) {
            columns[k].addCell(leftCells[k]);
        }
        for (size_t k = 0; k < kept.size(); ++k) {
            columns[width + k].addCell(rightColumns[kept[k]].cellAt(r));
        }
        return true;
    }
    Relation finished() && { return Relation("TEMP", std::move(columns)); }
    Relation empty() const {
        std::vector<Attribute> none = columns;
        for (Attribute& column : none) {
            column.clearAllValues();
        }
        return Relation("TEMP", std::move(none));
    }

  private:
    const Relation& right;
    std::vector<Attribute> columns;
    std::vector<size_t> kept;
    std::vector<size_t> bytes;
    size_t rows = 0;
    bool counting = true;
};

// What one pass of a join ended with.
enum class Pass : uint8_t { done, stopped, tooMany };

class Join {
  public:
    Join(const Relation& leftTable, const Relation& rightTable, const JoinSpec& joinSpec,
         const StopRequest* request)
        : left(leftTable),
          right(rightTable),
          spec(joinSpec),
          stop(request),
          combined(static_cast<size_t>(leftTable.columnCount() + rightTable.columnCount())) {}

    JoinResult run() {
        JoinResult result;
        result.hashed = !spec.keys.empty();
        result.builtOnLeft = result.hashed && left.getRowCount() < right.getRowCount();
        Output output(left, right, spec);
        const auto twice = [&](const auto& pass) {
            Pass ended = pass(output);
            if (ended == Pass::done) {
                output.makeRoom();
                ended = pass(output);
            }
            return ended;
        };
        Pass ended = Pass::done;
        if (!result.hashed) {
            ended = twice([&](Output& out) { return everyPair(out); });
        } else if (!result.builtOnLeft) {
            const KeyTable built(right, spec.keys, false);
            ended = twice([&](Output& out) { return probeWithLeft(built, out); });
        } else {
            const KeyTable built(left, spec.keys, true);
            std::vector<std::pair<int32_t, int32_t>> pairs;
            ended = probeWithRight(built, pairs);
            if (ended == Pass::done) {
                ended = twice([&](Output& out) { return fromPairs(pairs, out); });
            }
        }
        result.tooManyRows = ended == Pass::tooMany;
        result.table = ended == Pass::done ? std::move(output).finished() : output.empty();
        return result;
    }

  private:
    // True when the pair of the left row `leftCells` and right row `r`
    // satisfies what the keys leave of the condition.
    bool restHolds(std::span<const std::string_view> leftCells, int32_t r) {
        if (spec.rest.empty()) {
            return true;
        }
        std::copy(leftCells.begin(), leftCells.end(), combined.begin());
        const std::vector<Attribute>& rightColumns = right.viewAttributes();
        for (size_t k = 0; k < rightColumns.size(); ++k) {
            combined[leftCells.size() + k] = rightColumns[k].cellAt(r);
        }
        return spec.rest.holds(combined);
    }

    // No key: each left row with every right row, in order.
    Pass everyPair(Output& out) {
        const int32_t q = right.getRowCount();
        RowBlocks blocks(left);
        while (blocks.next()) {
            if (stopAsked(stop)) {
                return Pass::stopped;
            }
            for (size_t l = 0; l < blocks.size(); ++l) {
                const std::span<const std::string_view> cells = blocks.row(l);
                for (int32_t r = 0; r < q; ++r) {
                    if (restHolds(cells, r) && !out.add(cells, r)) {
                        return Pass::tooMany;
                    }
                }
            }
        }
        return Pass::done;
    }

    // The hash on the right: each left row, in order, finds its partners in
    // the right's order along its chain.
    Pass probeWithLeft(const KeyTable& built, Output& out) {
        KeyHasher hasher(spec.keys);
        RowBlocks blocks(left);
        StopPoll poll(stop);
        while (blocks.next()) {
            if (poll.stoppedAt(blocks.first())) {
                return Pass::stopped;
            }
            for (size_t l = 0; l < blocks.size(); ++l) {
                const std::span<const std::string_view> cells = blocks.row(l);
                const auto keyCell = [&](size_t i) { return cells[spec.keys[i].left]; };
                const size_t h = hasher.hash(keyCell);
                for (int32_t r = built.first(h); r != KeyTable::none; r = built.following(r)) {
                    if (built.hashOf(r) == h && built.keysEqual(r, keyCell) &&
                        restHolds(cells, r) && !out.add(cells, r)) {
                        return Pass::tooMany;
                    }
                }
            }
        }
        return Pass::done;
    }

    // The hash on the left, the smaller: the right's rows, in order, find
    // their partners; the pairs are then put in the left's order, each left
    // row's partners staying in the right's.
    Pass probeWithRight(const KeyTable& built, std::vector<std::pair<int32_t, int32_t>>& pairs) {
        KeyHasher hasher(spec.keys);
        const std::vector<Attribute>& leftColumns = left.viewAttributes();
        std::vector<std::string_view> leftCells(leftColumns.size());
        RowBlocks blocks(right);
        StopPoll poll(stop);
        while (blocks.next()) {
            if (poll.stoppedAt(blocks.first())) {
                return Pass::stopped;
            }
            for (size_t i = 0; i < blocks.size(); ++i) {
                const std::span<const std::string_view> cells = blocks.row(i);
                const int32_t r = blocks.first() + static_cast<int32_t>(i);
                const auto keyCell = [&](size_t k) { return cells[spec.keys[k].right]; };
                const size_t h = hasher.hash(keyCell);
                for (int32_t l = built.first(h); l != KeyTable::none; l = built.following(l)) {
                    if (built.hashOf(l) != h || !built.keysEqual(l, keyCell)) {
                        continue;
                    }
                    if (!spec.rest.empty()) {
                        for (size_t k = 0; k < leftColumns.size(); ++k) {
                            leftCells[k] = leftColumns[k].cellAt(l);
                        }
                        if (!restHolds(leftCells, r)) {
                            continue;
                        }
                    }
                    if (pairs.size() == static_cast<size_t>(INT32_MAX)) {
                        return Pass::tooMany;
                    }
                    pairs.emplace_back(l, r);
                }
            }
        }
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return Pass::done;
    }

    Pass fromPairs(const std::vector<std::pair<int32_t, int32_t>>& pairs, Output& out) {
        const std::vector<Attribute>& leftColumns = left.viewAttributes();
        std::vector<std::string_view> leftCells(leftColumns.size());
        StopPoll poll(stop);
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (poll.stoppedAt(static_cast<int64_t>(i))) {
                return Pass::stopped;
            }
            for (size_t k = 0; k < leftColumns.size(); ++k) {
                leftCells[k] = leftColumns[k].cellAt(pairs[i].first);
            }
            out.add(leftCells, pairs[i].second);
        }
        return Pass::done;
    }

    const Relation& left;
    const Relation& right;
    const JoinSpec& spec;
    const StopRequest* stop;
    std::vector<std::string_view> combined;  //!< a pair's cells, for the rest of the condition
};

}  // namespace

JoinResult joinTables(const Relation& left, const Relation& right, const JoinSpec& spec,
                      const StopRequest* stop) {
    return Join(left, right, spec, stop).run();
}
