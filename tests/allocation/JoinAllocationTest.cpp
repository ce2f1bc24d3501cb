// Joins when memory runs out: a QUERY ... INTO of a join, typed at a
// terminal, runs while allocation k fails, for k = 0, 1, 2, ... until a run
// completes. A run that fails before the table is made says that memory ran
// out and leaves the catalog and the command log as they were; one that
// fails after, as the log keeps the line, has made the table whole.
//
// The failures come from this binary's operator new (FailingAllocation.h).
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "FailingAllocation.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

// Reserves and Sailors, as a person types them, and the state a query may change.
class Shell {
  public:
    Shell() {
        for (const char* line : {
                 "CREATE TABLE Sailors ( sid INTEGER , sname VARCHAR(10) ) ;",
                 "INSERT INTO Sailors VALUES FROM ( 22 , \"Dustin\" ) ;",
                 "INSERT INTO Sailors VALUES FROM ( 31 , \"Lubber\" ) ;",
                 "CREATE TABLE Reserves ( sid INTEGER , bid INTEGER ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 22 , 101 ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 022 , 103 ) ;",
                 "INSERT INTO Reserves VALUES FROM ( 31 , 102 ) ;",
             }) {
            runLine(line, engine, session);
        }
    }

    //! Runs `line` as typed, allocation `k` failing when k >= 0; what it
    //! printed, or "escaped" when std::bad_alloc escaped. `fired` tells
    //! whether the allocation failed.
    std::string run(const std::string& line, long k = -1, bool* fired = nullptr) {
        out.str("");
        bool escaped = false;
        {
            std::unique_ptr<FailingAllocation> failing =
                k >= 0 ? std::make_unique<FailingAllocation>(k) : nullptr;
            try {
                runLine(line, engine, session);
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
            if (fired != nullptr) {
                *fired = FailingAllocation::failed();
            }
        }
        return escaped ? "escaped" : out.str();
    }

    //! Every table, and, with `log`, the command log's lines.
    std::string state(bool log = true) const {
        std::string text;
        for (const std::unique_ptr<Relation>& table : engine.viewRelations()) {
            text += dump(*table);
        }
        for (const std::string& line : log ? loggedLines(engine) : std::vector<std::string>()) {
            text += line + '\n';
        }
        return text;
    }

  private:
    ScratchDirectory scratch;
    std::ostringstream out;
    SystemFiles files;
    DBEngine engine{files};
    Session session{out, files, true};
};

TEST(JoinOutOfMemory, AFailedJoinKeepsNothing) {
    for (const std::string line : {
             "QUERY Sailors JOIN Reserves INTO Joined ;",
             "QUERY ( Sailors AS S TIMES Reserves AS R ) WHERE ( S.sid = R.sid AND R.bid > 101 ) "
             "INTO Joined ;",
         }) {
        SCOPED_TRACE(line);
        Shell whole;
        whole.run(line);
        const std::string complete = whole.state();
        ASSERT_NE(complete.find("[Joined]"), std::string::npos) << complete;
        long k = 0;
        for (; k < 100000; ++k) {
            Shell shell;
            const std::string before = shell.state();
            bool fired = false;
            const std::string printed = shell.run(line, k, &fired);
            if (!fired) {
                EXPECT_EQ(shell.state(), complete);
                break;
            }
            if (printed.find("ERROR! out of memory, the statement changed nothing\n") ==
                std::string::npos) {
                ASSERT_EQ(shell.state(false), whole.state(false)) << "allocation " << k;
                ASSERT_NE(printed.find(" rows)\n"), std::string::npos) << printed;
                continue;
            }
            ASSERT_EQ(shell.state(), before) << "allocation " << k;
        }
        EXPECT_GT(k, 10) << "the join allocates, and each allocation failed once";
    }
}

}  // namespace
