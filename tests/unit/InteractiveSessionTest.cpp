// What a session at a terminal keeps: a failed INSERT INTO value goes on
// with the next line, and a stop request ends a replay, at every depth, at
// the next line while keeping what the lines before it loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "StoppingSink.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "io/LineSource.h"
#include "io/StopRequest.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

// An engine and a file interface as main makes them. The engine's own
// messages go to `messages`, apart from the session's stream.
struct Shell {
    std::ostringstream messages;
    SystemFiles files;
    DBEngine engine{files};
};

// A table T of one INTEGER and one VARCHAR(8) column holding the row 1, "one".
void makeT(Shell& shell) {
    std::ostringstream discard;
    Session session(discard, shell.files, false);
    runLine("CREATE TABLE T ( n INTEGER , s VARCHAR(8) ) ;", shell.engine, session);
    runLine("INSERT INTO T VALUES FROM ( 1 , \"one\" ) ;", shell.engine, session);
}

Rows rowsOfT(Shell& shell) {
    return rowsOf(*shell.engine.findTable("T"));
}

struct LinesRun {
    Outcome outcome;
    std::string output;
};

LinesRun runLines(const std::vector<std::string>& lines, Shell& shell, bool interactive) {
    std::ostringstream out;
    Session session(out, shell.files, interactive);
    Outcome outcome = Outcome::goOn();
    for (const std::string& line : lines) {
        outcome = runLine(line, shell.engine, session);
        if (!outcome.goesOn()) {
            break;
        }
    }
    return {outcome, out.str()};
}

TEST(InteractiveSession, ValueFailureKeepsTheSessionAndPrintsAsAScriptDoes) {
    const char* failures[] = {
        "INSERT INTO T VALUES FROM ( \"1\" , \"two\" ) ;",  // string for INTEGER
        "INSERT INTO T VALUES FROM ( 2 , 2 ) ;",            // integer for VARCHAR
        "INSERT INTO T VALUES FROM ( 2 ) ;",                // a value too few
        "INSERT INTO T VALUES FROM ( 2 , \"two\" , 3 ) ;",  // a value too many
    };
    for (const char* failure : failures) {
        Shell scripted;
        makeT(scripted);
        const LinesRun script = runLines({failure}, scripted, false);
        EXPECT_TRUE(script.outcome.endsSession()) << failure;
        EXPECT_EQ(script.outcome.status(), 1) << failure;

        Shell typed;
        makeT(typed);
        const LinesRun terminal =
            runLines({failure, "INSERT INTO T VALUES FROM ( 3 , \"three\" ) ;"}, typed, true);
        EXPECT_TRUE(terminal.outcome.goesOn()) << failure;
        // The message and the listing exactly as a script gets them, then the
        // returned tokens as after any other failure, then the next line.
        EXPECT_EQ(terminal.output.substr(0, script.output.size()), script.output) << failure;
        EXPECT_NE(terminal.output.find("arguments: \nTokenList: \n", script.output.size()),
                  std::string::npos)
            << failure;
        EXPECT_EQ(rowsOfT(typed), (Rows{{"1", "one"}, {"3", "three"}})) << failure;
    }
}

TEST(InteractiveSession, ReplayGoesOnAfterAValueFailure) {
    ScratchDirectory scratch;
    std::ofstream("load.txt") << "INSERT INTO T VALUES FROM ( \"x\" , \"y\" ) ;\n"
                              << "INSERT INTO T VALUES FROM ( 2 , \"two\" ) ;\n";
    Shell shell;
    makeT(shell);
    EXPECT_TRUE(runLines({"OPEN load ;"}, shell, true).outcome.goesOn());
    EXPECT_EQ(rowsOfT(shell), (Rows{{"1", "one"}, {"2", "two"}}));
}

TEST(InteractiveSession, StopEndsNestedReplaysAtTheNextLineAndKeepsWhatLoaded) {
    ScratchDirectory scratch;
    std::ofstream("inner.txt") << "INSERT INTO T VALUES FROM ( 2 , \"two\" ) ;\n"
                               << "MARK ;\n"
                               << "INSERT INTO T VALUES FROM ( 3 , \"three\" ) ;\n";
    std::ofstream("outer.txt") << "OPEN inner ;\n"
                               << "INSERT INTO T VALUES FROM ( 4 , \"four\" ) ;\n";
    Shell shell;
    makeT(shell);
    DBEngine& engine = shell.engine;
    const size_t loggedBefore = loggedLines(engine).size();
    StopRequest stop;
    StoppingSink buffer(stop, StoppingSink::onText("MARK"));
    std::ostream out(&buffer);
    Session session(out, shell.files, true);
    session.setStopRequest(&stop);

    EXPECT_TRUE(runLine("OPEN outer ;", engine, session).wasInterrupted());
    EXPECT_EQ(rowsOfT(shell), (Rows{{"1", "one"}, {"2", "two"}}));
    const std::vector<std::string> log = loggedLines(engine);
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(loggedBefore),
                                       log.end()),
              (std::vector<std::string>{"OPEN outer ;", "OPEN inner ;",
                                        "INSERT INTO T VALUES FROM ( 2 , \"two\" ) ;"}))
        << "MARK, no statement, stays out of a person's log";
    // The session reports nothing itself: the shell prints the one line.
    EXPECT_EQ(buffer.written.find("INTERRUPTED"), std::string::npos);
}

TEST(InteractiveSession, StopEndsTheSkipOfAnOverLongLineAndEveryReplayAroundIt) {
    ScratchDirectory scratch;
    // A last line of 1 TiB of NUL bytes, a hole in the file: skipped whole,
    // it would take minutes.
    std::ofstream("inner.txt") << "INSERT INTO T VALUES FROM ( 2 , \"two\" ) ;\n";
    std::error_code error;
    std::filesystem::resize_file("inner.txt", uint64_t{1} << 40, error);
    if (error) {
        GTEST_SKIP() << "this file system holds no file of 1 TiB: " << error.message();
    }
    std::ofstream("outer.txt") << "OPEN inner ;\n"
                               << "INSERT INTO T VALUES FROM ( 4 , \"four\" ) ;\n";
    Shell shell;
    makeT(shell);
    StopRequest stop;
    // Ctrl-C comes once the line has been reported, while its rest is skipped.
    StoppingSink buffer(stop, StoppingSink::onText(std::string(lineTooLongMessage)));
    std::ostream out(&buffer);
    Session session(out, shell.files, true);
    session.setStopRequest(&stop);

    EXPECT_TRUE(runLine("OPEN outer ;", shell.engine, session).wasInterrupted());
    EXPECT_EQ(rowsOfT(shell), (Rows{{"1", "one"}, {"2", "two"}}));
}

TEST(InteractiveSession, ShowReportsAStopMadeWhileItDisplayed) {
    Shell shell;
    makeT(shell);
    DBEngine& engine = shell.engine;
    StopRequest stop;
    std::ostringstream out;
    Session session(out, shell.files, true);
    session.setStopRequest(&stop);
    EXPECT_TRUE(runLine("SHOW T ;", engine, session).goesOn());
    stop.request();
    EXPECT_TRUE(runLine("SHOW T ;", engine, session).wasInterrupted());
    EXPECT_TRUE(runLine("CLOSE T ;", engine, session).goesOn());  // polled only where it can stop
}

}  // namespace
