// The relational-algebra operations of the engine. None of them reads or
// changes the catalog or the command log, and none changes its inputs.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/DBEngine.h"
#include "storage/Condition.h"
#include "storage/RowIndex.h"

AlgebraResult DBEngine::selection(std::string_view attributeName, std::string_view value,
                                  const Relation& table, const StopRequest* stop) const {
    std::optional<Relation> selected = equality(attributeName, value, table, stop);
    if (!selected) {
        return {Relation("TEMP", table.getEmptyAttributes()), AlgebraFailure::noSuchAttribute};
    }
    return {std::move(*selected)};
}

Relation DBEngine::projection(const std::vector<std::string>& attributeNames,
                              const Relation& table) const {
    std::vector<Attribute> chosen;
    const std::vector<Attribute>& columns = table.viewAttributes();
    for (const std::string& wanted : attributeNames) {
        for (const Attribute& column : columns) {
            if (column.getName() == wanted) {
                chosen.push_back(column);
            }
        }
    }
    return Relation(table.getTableName() + " Projection", std::move(chosen));
}

AlgebraFailure DBEngine::rename(Relation& table, std::vector<std::string> oldNames,
                                std::vector<std::string> newNames) const {
    if (oldNames.size() != newNames.size()) {
        return AlgebraFailure::renameCountsDiffer;
    }
    if (oldNames != table.getAttributeNames()) {
        return AlgebraFailure::renameNamesDiffer;
    }
    // Pairs apply one after another by current name, so a pair sees the names
    // that earlier pairs have set: renaming A, B to B, A leaves A, B.
    for (size_t i = 0; i < oldNames.size(); ++i) {
        table.renameAttribute(oldNames[i], std::move(newNames[i]));
    }
    return AlgebraFailure::none;
}

namespace {

bool unionCompatible(const Relation& first, const Relation& second) {
    return first.getAttributeNames() == second.getAttributeNames();
}

// Gives `take` each row of `first`, in order and as often as it occurs,
// that is (`found`) or is not found in `second`: its position and its
// cells. Only the second table is indexed, and the index is kept with it
// for the next query: each row of the first is looked up in it once. False
// after a stop, which may come after some rows were given.
template <typename Take>
bool forRowsFoundIn(const Relation& first, const Relation& second, bool found,
                    const StopRequest* stop, Take&& take) {
    const RowIndex inSecond = knownRows(second, stop);
    if (stopAsked(stop)) {
        return false;
    }
    RowsAhead rows(first, inSecond);
    StopPoll poll(stop);
    while (rows.next()) {
        if (poll.stoppedAt(rows.row())) {
            return false;
        }
        if (inSecond.contains(rows.cells(), rows.hash()) == found) {
            take(rows.row(), rows.cells());
        }
    }
    return true;
}

// "TEMP": the rows forRowsFoundIn gives; a stop gives the columns without rows.
Relation copyRowsFoundIn(const Relation& first, const Relation& second, bool found,
                         const StopRequest* stop) {
    Relation result("TEMP", first.getEmptyAttributes());
    const bool whole = forRowsFoundIn(
        first, second, found, stop,
        [&](int32_t, std::span<const std::string_view> cells) { result.insertRow(cells); });
    return whole ? std::move(result) : Relation("TEMP", first.getEmptyAttributes());
}

}  // namespace

AlgebraResult DBEngine::setUnion(Relation first, const Relation& second,
                                 const StopRequest* stop) const {
    if (!unionCompatible(first, second)) {
        return {std::move(first), AlgebraFailure::unionIncompatible};
    }
    // The result starts as the first table, repeats included; a row of the
    // second joins it only when no equal row is in the result yet.
    Relation result = std::move(first);
    result.setTableName("TEMP");
    const auto count = static_cast<size_t>(second.getRowCount());
    RowIndex present = indexRows(result, count, stop);
    if (stopAsked(stop)) {
        return {Relation("TEMP", result.getEmptyAttributes())};
    }
    RowsAhead rows(second, present);
    StopPoll poll(stop);
    while (rows.next()) {
        if (poll.stoppedAt(rows.row())) {
            return {Relation("TEMP", result.getEmptyAttributes())};
        }
        // Added to the index as the row the result is about to get.
        if (present.addUnlessPresent(result.getRowCount(), rows.cells(), rows.hash())) {
            result.insertRow(rows.cells());
        }
    }
    return {std::move(result)};
}

AlgebraResult DBEngine::setDiff(Relation first, const Relation& second) const {
    if (!unionCompatible(first, second)) {
        return {std::move(first), AlgebraFailure::diffIncompatible};
    }
    // Each side is tested against the other input only, never the result,
    // so repeats within one side are kept as often as they occur.
    Relation result("TEMP", first.getEmptyAttributes());
    const RowIndex inFirst = indexRows(first);
    const RowIndex inSecond = indexRows(second);
    for (int32_t i = 0; i < first.getRowCount(); ++i) {
        if (!inSecond.contains(first, i, hashRow(first, i))) {
            result.insertTuple(first.getTuple(i));
        }
    }
    for (int32_t i = 0; i < second.getRowCount(); ++i) {
        if (!inFirst.contains(second, i, hashRow(second, i))) {
            result.insertTuple(second.getTuple(i));
        }
    }
    return {std::move(result)};
}

AlgebraResult DBEngine::setMinus(const Relation& first, const Relation& second,
                                 const StopRequest* stop) const {
    if (!unionCompatible(first, second)) {
        return {first, AlgebraFailure::diffIncompatible};
    }
    return {copyRowsFoundIn(first, second, false, stop)};
}

Relation DBEngine::crossProduct(const Relation& first, const Relation& second,
                                const StopRequest* stop) const {
    const int32_t p = first.getRowCount();
    const int32_t q = second.getRowCount();
    // Row k * q + l is row k of the first table followed by row l of the
    // second. The result is filled column by column, which gives the same
    // cells as appending those rows in that order without assembling a row.
    std::vector<Attribute> columns = first.getEmptyAttributes();
    for (Attribute& column : second.getEmptyAttributes()) {
        columns.push_back(std::move(column));
    }
    const std::vector<Attribute>& left = first.viewAttributes();
    const std::vector<Attribute>& right = second.viewAttributes();
    // Polled as any loop over rows is, at the result's row k * q, a row of
    // the first table at a time; a stop leaves the result without rows.
    StopPoll poll(stop);
    const auto stopped = [&](int32_t k) {
        if (!poll.stoppedAt(int64_t{k} * q)) {
            return false;
        }
        for (Attribute& column : columns) {
            column.clearAllValues();
        }
        return true;
    };
    if (p > 0 && q > 0) {
        for (size_t c = 0; c < left.size(); ++c) {
            poll = StopPoll(stop);  // each column goes through the rows again
            for (int32_t k = 0; k < p; ++k) {
                if (stopped(k)) {
                    return Relation("TEMP", std::move(columns));
                }
                for (int32_t l = 0; l < q; ++l) {
                    columns[c].addCell(left[c].cellAt(k));
                }
            }
        }
        for (size_t c = 0; c < right.size(); ++c) {
            poll = StopPoll(stop);
            for (int32_t k = 0; k < p; ++k) {
                if (stopped(k)) {
                    return Relation("TEMP", std::move(columns));
                }
                for (int32_t l = 0; l < q; ++l) {
                    columns[left.size() + c].addCell(right[c].cellAt(l));
                }
            }
        }
    }
    return Relation("TEMP", std::move(columns));
}

Relation DBEngine::selectWhere(const Relation& table, const RowCondition& condition,
                               const StopRequest* stop) const {
    return filterRows(table, condition, stop);
}

JoinResult DBEngine::join(const Relation& left, const Relation& right, const JoinPairing& pairing,
                          const StopRequest* stop) const {
    return joinTables(left, right, pairing, stop);
}

std::optional<std::vector<int32_t>> DBEngine::rowsFoundIn(
    const Relation& first, const Relation& second, bool found, const StopRequest* stop,
    const std::function<void(std::span<const std::string_view>)>& seen) const {
    if (!unionCompatible(first, second)) {
        return std::nullopt;
    }
    std::vector<int32_t> rows;
    const bool whole = forRowsFoundIn(first, second, found, stop,
                                      [&](int32_t row, std::span<const std::string_view> cells) {
                                          rows.push_back(row);
                                          seen(cells);
                                      });
    if (!whole) {
        rows.clear();
    }
    return rows;
}

AlgebraResult DBEngine::setIntersect(const Relation& first, const Relation& second,
                                     const StopRequest* stop) const {
    if (!unionCompatible(first, second)) {
        return {Relation("TEMP", first.getEmptyAttributes()),
                AlgebraFailure::intersectIncompatible};
    }
    return {copyRowsFoundIn(first, second, true, stop)};
}
