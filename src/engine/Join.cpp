#include "engine/Join.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/JoinKeys.h"
#include "engine/JoinOutput.h"
#include "storage/RowBlocks.h"

namespace {

// What one pass of a join ended with.
enum class Pass : uint8_t { done, stopped, tooMany };

class Join {
  public:
    Join(const Relation& leftTable, const Relation& rightTable, const JoinPairing& joinPairing,
         const StopRequest* request)
        : left(leftTable),
          right(rightTable),
          pairing(joinPairing),
          stop(request),
          combined(static_cast<size_t>(leftTable.columnCount() + rightTable.columnCount())) {}

    JoinResult run() {
        JoinResult result;
        result.hashed = !pairing.keys.empty();
        result.builtOnLeft = result.hashed && left.getRowCount() < right.getRowCount();
        JoinOutput output(right, pairing, left);
        Pass ended = Pass::done;
        if (!result.hashed) {
            ended = everyPair(output);
        } else if (!result.builtOnLeft) {
            ended = probeWithLeft(KeyTable(right, pairing.keys, false), output);
        } else {
            const KeyTable built(left, pairing.keys, true);
            std::vector<std::pair<int32_t, int32_t>> pairs;
            ended = probeWithRight(built, pairs);
            if (ended == Pass::done) {
                ended = fromPairs(pairs, output);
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
        if (pairing.rest.empty()) {
            return true;
        }
        std::copy(leftCells.begin(), leftCells.end(), combined.begin());
        const std::vector<Attribute>& rightColumns = right.viewAttributes();
        for (size_t k = 0; k < rightColumns.size(); ++k) {
            combined[leftCells.size() + k] = rightColumns[k].cellAt(r);
        }
        return pairing.rest.holds(combined);
    }

    // No key: each left row with every right row, in order.
    Pass everyPair(JoinOutput& out) {
        const int32_t q = right.getRowCount();
        RowBlocks blocks(left);
        StopPoll poll(stop);
        int64_t tried = 0;  // pairs, each of which is polled for as a row
        while (blocks.next()) {
            for (size_t l = 0; l < blocks.size(); ++l, tried += q) {
                if (poll.stoppedAt(tried)) {
                    return Pass::stopped;
                }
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
    // the right's order along its key's chain. The left is read twice: first
    // to probe every row, a block at a time, each block's slots fetched
    // before its first probe (see probeKeysOfLeft), noting the rows that have
    // partners and the result's size; then to add the pairs of those rows
    // alone.
    Pass probeWithLeft(const KeyTable& built, JoinOutput& out) {
        if (pairing.rest.empty()) {
            return probeKeysOfLeft(built, out);
        }
        KeyHasher hasher(pairing.keys);
        const auto rows = static_cast<size_t>(left.getRowCount());
        std::vector<uint64_t> matched((rows + 63) / 64, 0);
        const auto partners = [&](std::span<const std::string_view> cells, size_t hash,
                                  const auto& each) {
            const auto keyCell = [&](size_t i) { return cells[pairing.keys[i].left]; };
            for (int32_t r = built.first(hash, keyCell); r != KeyTable::none;
                 r = built.following(r)) {
                if (restHolds(cells, r) && !each(r)) {
                    return false;
                }
            }
            return true;
        };
        size_t hashes[RowBlocks::block];
        RowBlocks probed(left);
        StopPoll poll(stop);
        while (probed.next()) {
            if (poll.stoppedAt(probed.first())) {
                return Pass::stopped;
            }
            for (size_t l = 0; l < probed.size(); ++l) {
                const std::span<const std::string_view> cells = probed.row(l);
                hashes[l] = hasher.hash([&](size_t i) { return cells[pairing.keys[i].left]; });
#ifndef DBSHELL_PLAIN
                built.prefetch(hashes[l]);
#endif
            }
            for (size_t l = 0; l < probed.size(); ++l) {
                const std::span<const std::string_view> cells = probed.row(l);
                const auto at = static_cast<size_t>(probed.first()) + l;
                if (!partners(cells, hashes[l], [&](int32_t r) {
                        matched[at / 64] |= uint64_t{1} << (at % 64);
                        return out.count(cells, r);
                    })) {
                    return Pass::tooMany;
                }
            }
        }
        out.makeRoom();
        RowBlocks added(left);
        while (added.next()) {
            for (size_t l = 0; l < added.size(); ++l) {
                const auto at = static_cast<size_t>(added.first()) + l;
                if ((matched[at / 64] >> (at % 64) & 1) == 0) {
                    continue;
                }
                const std::span<const std::string_view> cells = added.row(l);
                const size_t hash =
                    hasher.hash([&](size_t i) { return cells[pairing.keys[i].left]; });
                partners(cells, hash, [&](int32_t r) { return out.add(cells, r); });
            }
        }
        return Pass::done;
    }

    // probeWithLeft for keys alone: the first read of the left takes its key
    // columns alone, in order, noting the rows with partners (a bit a row);
    // the second reads every column and finds those rows' partners again,
    // adding the pairs (the natural JOIN of 1,000,000
    // rows with 100,000 of bench/run, on a machine under a load of 20: 0.072
    // s a query when the first read took every column, 0.059 s now). Each
    // block's slots are fetched before its first probe: 0.058 s a query
    // unfetched, 0.051 s fetched, under the same load; a build with
    // DBSHELL_PLAIN fetches nothing ahead.
    Pass probeKeysOfLeft(const KeyTable& built, JoinOutput& out) {
        KeyHasher hasher(pairing.keys);
        const std::vector<Attribute>& columns = left.viewAttributes();
        const size_t width = pairing.keys.size();
        const int32_t rows = left.getRowCount();
        std::vector<uint64_t> next(width, 0);
        std::vector<std::string_view> keyCells(RowBlocks::block * width);
        // The rows with partners, a bit a row, found again in the second read.
        std::vector<uint64_t> matched((static_cast<size_t>(rows) + 63) / 64, 0);
        size_t found = 0;
        size_t hashes[RowBlocks::block];
        constexpr auto block = static_cast<int32_t>(RowBlocks::block);
        StopPoll poll(stop);
        for (int32_t first = 0; first < rows; first += block) {
            if (poll.stoppedAt(first)) {
                return Pass::stopped;
            }
            const auto count = static_cast<size_t>(std::min(block, rows - first));
            for (size_t i = 0; i < width; ++i) {
                next[i] = columns[pairing.keys[i].left].cellsStartingAt(next[i], count,
                                                                        &keyCells[i], width);
            }
            for (size_t l = 0; l < count; ++l) {
                hashes[l] = hasher.hash([&](size_t i) { return keyCells[l * width + i]; });
#ifndef DBSHELL_PLAIN
                built.prefetch(hashes[l]);
#endif
            }
            for (size_t l = 0; l < count; ++l) {
                const auto keyCell = [&](size_t i) { return keyCells[l * width + i]; };
                for (int32_t r = built.first(hashes[l], keyCell); r != KeyTable::none;
                     r = built.following(r)) {
                    if (!out.countRight(r)) {
                        return Pass::tooMany;
                    }
                    const size_t at = static_cast<size_t>(first) + l;
                    matched[at / 64] |= uint64_t{1} << (at % 64);
                    ++found;
                }
            }
        }
        out.estimateLeft(left);
        out.makeRoom();
        RowBlocks added(left);
        while (found > 0 && added.next()) {
            for (size_t l = 0; l < added.size(); ++l) {
                const size_t at = static_cast<size_t>(added.first()) + l;
                if ((matched[at / 64] >> (at % 64) & 1) == 0) {
                    continue;
                }
                const std::span<const std::string_view> cells = added.row(l);
                const auto keyCell = [&](size_t i) { return cells[pairing.keys[i].left]; };
                for (int32_t r = built.first(hasher.hash(keyCell), keyCell); r != KeyTable::none;
                     r = built.following(r)) {
                    out.add(cells, r);
                    --found;
                }
            }
        }
        return Pass::done;
    }

    // The hash on the left, the smaller: the right's rows, in order, find
    // their partners; the pairs are then put in the left's order, each left
    // row's partners staying in the right's.
    Pass probeWithRight(const KeyTable& built, std::vector<std::pair<int32_t, int32_t>>& pairs) {
        KeyHasher hasher(pairing.keys);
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
                const auto keyCell = [&](size_t k) { return cells[pairing.keys[k].right]; };
                const size_t h = hasher.hash(keyCell);
                for (int32_t l = built.first(h, keyCell); l != KeyTable::none;
                     l = built.following(l)) {
                    if (!pairing.rest.empty()) {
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
        // Into the left's order, by counting each left row's pairs: those of
        // one row keep the right's order they were found in.
        std::vector<size_t> starts(static_cast<size_t>(left.getRowCount()) + 1, 0);
        for (const auto& pair : pairs) {
            ++starts[static_cast<size_t>(pair.first) + 1];
        }
        for (size_t l = 1; l < starts.size(); ++l) {
            starts[l] += starts[l - 1];
        }
        std::vector<std::pair<int32_t, int32_t>> ordered(pairs.size());
        for (const auto& pair : pairs) {
            ordered[starts[static_cast<size_t>(pair.first)]++] = pair;
        }
        pairs = std::move(ordered);
        return Pass::done;
    }

    Pass fromPairs(const std::vector<std::pair<int32_t, int32_t>>& pairs, JoinOutput& out) {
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
            if (!out.add(leftCells, pairs[i].second)) {
                return Pass::tooMany;
            }
        }
        return Pass::done;
    }

    const Relation& left;
    const Relation& right;
    const JoinPairing& pairing;
    const StopRequest* stop;
    std::vector<std::string_view> combined;  //!< a pair's cells, for the rest of the condition
};

}  // namespace

JoinResult joinTables(const Relation& left, const Relation& right, const JoinPairing& pairing,
                      const StopRequest* stop) {
    return Join(left, right, pairing, stop).run();
}
