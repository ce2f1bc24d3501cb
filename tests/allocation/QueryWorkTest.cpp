// The work of a long query, bounded by the bytes it allocates: a chain of
// steps twice as long allocates about twice as much, so no step costs more
// the longer the chain before it grows. Allocation is counted, not time,
// since the machine's load does not change it. A product that a query
// could not hold is refused before any of it is built.
//
// The counts come from this binary's operator new (FailingAllocation.h).
#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "FailingAllocation.h"
#include "SmallMachine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

class QueryWork : public testing::Test {
  protected:
    QueryWork() {
        engine.createTable(makeTable("A", {"x"}, {{"1"}}));
        engine.createTable(makeTable("Two", {"t"}, {{"1"}, {"2"}}));
    }

    //! The bytes allocated while a person types `line` (its echo, the
    //! query and its display included), and what it printed after its
    //! announcement in `printed`.
    unsigned long long bytesFor(const std::string& line, std::string& printed) {
        std::ostringstream out;
        Session session(out, files, true);
        const unsigned long long before = allocatedBytes();
        runLine(line, engine, session);
        const unsigned long long used = allocatedBytes() - before;
        const std::string text = out.str();
        const size_t at = text.find("Command: QUERY\n");
        printed = at == std::string::npos ? text : text.substr(at + 15);
        return used;
    }

    SystemFiles files;
    DBEngine engine{files};
};

// QUERY A followed by `suffix` `n` times.
std::string chain(const std::string& suffix, int n) {
    std::string line = "QUERY A";
    for (int i = 0; i < n; ++i) {
        line += suffix;
    }
    return line + " ;";
}

TEST_F(QueryWork, EveryStepOfAChainCostsTheSameHoweverLongTheChain) {
    const struct {
        const char* suffix;
        const char* rows;
    } cases[] = {
        {" COLUMNS ( x )", " x\n---\n 1\n(1 row)\n"},
        {" RENAME ( x )", " x\n---\n 1\n(1 row)\n"},
        {" WHERE ( x 1 = )", " x\n---\n 1\n(1 row)\n"},
        {" UNION A", " x\n---\n 1\n(1 row)\n"},
        {" MINUS A", " x\n---\n(0 rows)\n"},
    };
    constexpr int shorter = 2000;
    for (const auto& c : cases) {
        std::string printed;
        const unsigned long long once = bytesFor(chain(c.suffix, shorter), printed);
        EXPECT_EQ(printed, c.rows) << c.suffix;
        const unsigned long long twice = bytesFor(chain(c.suffix, 2 * shorter), printed);
        EXPECT_EQ(printed, c.rows) << c.suffix;
        // Twice the steps, and each line twice as long: about twice the
        // bytes, where a cost that grew with the chain would give four times.
        EXPECT_LT(twice, once * 5 / 2) << c.suffix << ": " << once << " then " << twice;
    }
}

TEST_F(QueryWork, AProductTooLargeIsRefusedBeforeAnyOfItIsBuilt) {
    // 31 two-row tables: 2^31 rows, more than a table holds. 20 of them:
    // 2^20 rows of 20 cells, some 40 MiB, on a machine that can give 16 MiB.
    // Built step by step, either would allocate many megabytes first.
    constexpr uint64_t mib = uint64_t{1} << 20;
    SmallMachine machine(256 * mib + 16 * mib);
    MemoryCeiling ceiling(machine);
    const CeilingInUse use(ceiling);
    for (const int tables : {31, 20}) {
        std::string line = "QUERY Two";
        for (int i = 1; i < tables; ++i) {
            line += " TIMES Two";
        }
        line += " ;";
        std::string printed;
        EXPECT_LT(bytesFor(line, printed), mib) << tables;
        EXPECT_EQ(printed, "ERROR! out of memory, the statement changed nothing\n") << tables;
    }
    // What fits is built.
    std::string printed;
    bytesFor("QUERY Two TIMES Two TIMES Two ;", printed);
    EXPECT_TRUE(printed.ends_with("(8 rows)\n")) << printed;
}

}  // namespace
