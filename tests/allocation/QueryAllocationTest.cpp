// Queries that group and sort when memory runs out: a QUERY ... INTO line,
// typed at a terminal, runs with allocation k failing for k = 0, 1, 2, ...
// until a run completes. A run whose query meets the failure prints the
// out-of-memory message and leaves the catalog and the command log as they
// were; one that meets it after the table is made, as the log records the
// line, keeps the table whole, as the run that completes does. The failures come from this binary's
// operator new (FailingAllocation.h).
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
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

// Output into room made beforehand, so that printing allocates nothing and
// every allocation that fails is one the statement makes.
class FixedOutput : public std::streambuf {
  public:
    FixedOutput() : room(size_t{1} << 20) { setp(room.data(), room.data() + room.size()); }
    std::string_view written() const { return {pbase(), static_cast<size_t>(pptr() - pbase())}; }

  private:
    std::vector<char> room;
};

class Typed {
  public:
    Typed() {
        for (const char* line : {
                 "CREATE TABLE Sales ( shop VARCHAR(8) , item VARCHAR(8) , price INTEGER ) ;",
                 R"(INSERT INTO Sales VALUES FROM ( "north" , "tea" , 4 ) ;)",
                 R"(INSERT INTO Sales VALUES FROM ( "south" , "cake" , 7 ) ;)",
                 R"(INSERT INTO Sales VALUES FROM ( "north" , "cake" , 6 ) ;)",
                 R"(INSERT INTO Sales VALUES FROM ( "north" , "tea" , -3 ) ;)",
             }) {
            runLine(line, engine, session);
        }
    }

    //! Runs `line` as typed; false when std::bad_alloc escaped parse.
    bool run(const std::string& line) {
        try {
            runLine(line, engine, session);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    std::string tables() const {
        std::string text;
        for (const std::unique_ptr<Relation>& table : engine.viewRelations()) {
            text += dump(*table);
        }
        return text;
    }
    std::string log() const {
        std::string text;
        for (const std::string& line : loggedLines(engine)) {
            text += line + '\n';
        }
        return text;
    }

    std::string_view printed() const { return buffer.written(); }

  private:
    ScratchDirectory scratch;
    FixedOutput buffer;
    std::ostream out{&buffer};
    SystemFiles files;
    DBEngine engine{files};
    Session session{out, files, true};
};

TEST(QueryOutOfMemory, AGroupOrASortThatRunsOutKeepsNothing) {
    const char* const lines[] = {
        "QUERY Sales GROUP ( shop , COUNT ( * ) , SUM ( price ) , AVG ( price ) , MAX ( item ) ) "
        "INTO Kept ;",
        "QUERY Sales ORDER ( price DESC , item ) DISTINCT INTO Kept ;",
    };
    for (const std::string line : lines) {
        SCOPED_TRACE(line);
        Typed whole;
        ASSERT_TRUE(whole.run(line));
        const std::string complete = whole.tables();
        ASSERT_NE(complete.find("[Kept]"), std::string::npos) << complete;
        long k = 0;
        for (; k < 100000; ++k) {
            Typed shell;
            const std::string before = shell.tables() + shell.log();
            bool ran = false;
            bool fired = false;
            {
                FailingAllocation failing(k);
                ran = shell.run(line);
                fired = FailingAllocation::failed();
            }
            ASSERT_TRUE(ran) << "std::bad_alloc escaped parse at allocation " << k;
            if (!fired) {
                EXPECT_EQ(shell.tables(), complete);
                break;
            }
            // Refused as memory that ran out, changing nothing; or kept whole,
            // when memory ran out as the log recorded the line (which it then
            // keeps as text).
            if (shell.printed().find("ERROR! out of memory, the statement changed nothing") !=
                std::string::npos) {
                ASSERT_EQ(shell.tables() + shell.log(), before) << "allocation " << k;
            } else {
                ASSERT_EQ(shell.tables(), complete) << "allocation " << k;
            }
        }
        EXPECT_GT(k, 10);  // the query, its groups or its sort allocate
    }
}

}  // namespace
