// Adding a table when memory runs out: every allocation createTable makes is
// failed in turn, and each time the catalog and its name index must be
// exactly as before, so that a later lookup (as Tab completion makes) finds
// the tables it found before and nothing else. Likewise for recording an
// INSERT INTO line as its row and closing the table it refers to: the log
// keeps every line's bytes whichever allocation fails.
//
// The failures come from this binary's operator new (FailingAllocation.h).
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FailingAllocation.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"

namespace {

// What a lookup sees of the catalog: every table's name and columns in
// order, and the first table each name finds.
std::string lookups(const DBEngine& engine, const std::vector<std::string>& names) {
    std::string seen;
    for (const std::unique_ptr<Relation>& table : engine.viewRelations()) {
        seen += dump(*table);
    }
    for (const std::string& name : names) {
        const Relation* found = engine.findTable(name);
        seen += name + " -> " + (found == nullptr ? "none" : dump(*found));
    }
    return seen + std::to_string(engine.tablesEverAdded());
}

TEST(CatalogOutOfMemory, FailedCreateLeavesCatalogAndIndexAsTheyWere) {
    // A new name (its list is made for it) and a name already indexed (its
    // list grows). Each allocation of the add fails in turn, each time in a
    // catalog built afresh, until the add makes no more and completes.
    for (const char* name : {"New", "Food"}) {
        const std::vector<std::string> names{"Food", "Drinks", "New"};
        const Relation added = makeTable(name, {"a", "b"}, {{"1", "2"}});
        long failures = 0;
        for (long n = 0;; ++n) {
            std::ostringstream out;
            SystemFiles files;
            DBEngine engine(files);
            engine.createTable(makeTable("Food", {"Dish"}, {{"Soup"}}));
            engine.createTable(makeTable("Drinks", {"Tea"}));
            const std::string before = lookups(engine, names);
            Relation copy = added;
            bool threw = false;
            {
                FailingAllocation failing(n);
                try {
                    engine.createTable(std::move(copy));
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                ASSERT_EQ(threw, FailingAllocation::failed()) << name << ", allocation " << n;
            }
            if (threw) {
                ++failures;
                ASSERT_EQ(lookups(engine, names), before) << name << ", allocation " << n;
                continue;
            }
            // The add made fewer than n + 1 allocations and completed.
            EXPECT_EQ(engine.tablesEverAdded(), 3) << name;
            EXPECT_EQ(dump(*engine.viewRelations().back()), dump(added)) << name;
            EXPECT_EQ(engine.findTables(name).back(), engine.viewRelations().back().get()) << name;
            EXPECT_EQ(out.str(), "") << name;
            break;
        }
        // The table, the catalog's growth and the name's list took one each
        // at least (and a new name its index entry).
        EXPECT_GE(failures, 3) << name;
    }
}

TEST(LogOutOfMemory, InsertingALoggedRowAndClosingItsTableKeepEveryLine) {
    const std::vector<std::string> lines{"CREATE TABLE T ( a VARCHAR ) ;",
                                         R"(INSERT INTO T VALUES FROM ( "x" ) ;)", "SHOW T ;",
                                         R"(INSERT INTO U VALUES FROM ( "y" ) ;)"};
    const std::vector<std::string_view> x{"x"};
    const std::vector<std::string_view> y{"y"};
    long failures = 0;
    for (long n = 0;; ++n) {
        std::ostringstream out;
        SystemFiles files;
        DBEngine engine(files);
        engine.createTable(makeTable("T", {"a"}));
        engine.createTable(makeTable("U", {"a"}));
        engine.storeCommand(lines[0]);
        insertRowAndLog(engine, engine.findTables("T"), x, lines[1]);
        engine.storeCommand(lines[2]);
        bool inserted = false;
        bool closed = false;
        bool failed = false;
        {
            // The row line of a table not referred to yet starts a run and
            // notes the table; closing the table keeps it for the log.
            FailingAllocation failing(n);
            try {
                insertRowAndLog(engine, engine.findTables("U"), y, lines[3]);
                inserted = true;
                engine.deleteRelation("U");
                closed = true;
            } catch (const std::bad_alloc&) {
            }
            failed = FailingAllocation::failed();
        }
        // The row and its line, both or neither; a failed close changes nothing.
        const std::vector<std::string> expected(lines.begin(), lines.end() - (inserted ? 0 : 1));
        ASSERT_EQ(loggedLines(engine), expected) << "allocation " << n;
        const Relation* u = engine.findTable("U");
        ASSERT_EQ(u == nullptr, closed) << "allocation " << n;
        if (u != nullptr) {
            ASSERT_EQ(u->getRowCount(), inserted ? 1 : 0) << "allocation " << n;
        }
        if (!failed) {
            EXPECT_NE(engine.viewCommands().entry(3).table, nullptr);
            break;
        }
        ++failures;
    }
    EXPECT_GE(failures, 3);
}

}  // namespace
