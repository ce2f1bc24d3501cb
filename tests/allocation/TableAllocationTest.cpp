// Row operations of a table when memory runs out: every allocation that
// removeTuple and insertFromRelation make is failed in turn, and each time
// the table must be exactly as before (every column as many cells, the same
// cells), since the algebra reads a table's rows across all its columns.
//
// The failures come from this binary's operator new (FailingAllocation.h).
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "FailingAllocation.h"
#include "TestTables.h"
#include "storage/Relation.h"

namespace {

// Runs `change` on a fresh table from `make` with allocation k failing, for k
// = 0, 1, ... until a run completes, checking after each failed run that the
// table is as `make` gave it. Gives the number of failed runs.
long sweep(const std::function<Relation()>& make, const std::function<void(Relation&)>& change) {
    for (long k = 0;; ++k) {
        Relation table = make();
        const std::string before = dump(table);
        bool threw = false;
        {
            FailingAllocation failing(k);
            try {
                change(table);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        if (!threw) {
            return k;
        }
        EXPECT_EQ(dump(table), before) << "allocation " << k;
        if (testing::Test::HasFailure()) {
            return k;
        }
    }
}

Relation threeColumns() {
    Rows rows;
    for (int r = 0; r < 50; ++r) {
        rows.push_back({std::to_string(r), "cell" + std::to_string(r),
                        std::string(static_cast<size_t>(r % 5), 'x')});
    }
    return makeTable("T", {"a", "b", "c"}, rows);
}

TEST(TableOutOfMemory, FailedRowRemovalLeavesEveryColumnAsItWas) {
    const long failures = sweep(threeColumns, [](Relation& table) { table.removeTuple(10); });
    EXPECT_GE(failures, 3);  // each column's index of cell ends, at least
}

TEST(TableOutOfMemory, FailedAppendOfAnotherTableLeavesEveryColumnAsItWas) {
    const Relation other = threeColumns();
    const long failures =
        sweep(threeColumns, [&](Relation& table) { table.insertFromRelation(other); });
    EXPECT_GE(failures, 2);  // the copy of the other table, a column's growth
}

}  // namespace
