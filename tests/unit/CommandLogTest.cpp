// The command log keeps its lines' text in large blocks, and an INSERT INTO
// line its row rebuilds as a reference to the row. These cases cross block
// ends, give a line longer than a block, keep each form of INSERT INTO line
// as a row or as text, close the tables the log refers to, and check that
// every line comes back whole and in order, from the log and the saves.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines of varied lengths totalling several megabytes, among them empty
// lines and lines longer than a block, and the SAVE line last.
std::vector<std::string> manyLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        lines.push_back("INSERT INTO T VALUES FROM ( " + std::to_string(i) + " ) ;" +
                        std::string(static_cast<size_t>(i % 97), ' '));
        if (i % 20000 == 0) {
            lines.emplace_back();
            lines.push_back("CREATE " + std::string(3u << 20, 'x') + " ;");
        }
    }
    lines.push_back("SAVE s ;");
    return lines;
}

std::string joined(const std::vector<std::string>& lines, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += lines[i];
        text += '\n';
    }
    return text;
}

TEST(CommandLog, LongLogsComeBackWholeAndInOrder) {
    ScratchDirectory scratch;
    std::ostringstream out;
    SystemFiles files;
    DBEngine engine(files);
    const std::vector<std::string> lines = manyLines();
    for (const std::string& line : lines) {
        engine.storeCommand(line);
    }
    ASSERT_EQ(loggedLines(engine), lines);

    engine.save("s");
    engine.save();
    // None of the lines begins with a word the named save skips, so it holds
    // every line but the last.
    EXPECT_EQ(fileText("s.txt"), joined(lines, lines.size() - 1));
    EXPECT_EQ(fileText("savefile.txt"), joined(lines, lines.size()));
    EXPECT_EQ(out.str(), "");
}

}  // namespace

// --- Row lines ---------------------------------------------------------------
//
// An INSERT INTO line whose bytes its row rebuilds is kept as a reference to
// the row; any other line stays text. Either way every line comes back, and
// is saved, byte for byte.

namespace {

// An engine and a script session that run lines as the shell does, in a
// scratch directory.
class LoggedShell : public testing::Test {
  protected:
    ScratchDirectory scratch;
    std::ostringstream out;
    SystemFiles files;
    DBEngine engine{files};
    Session session{out, files, true};

    //! Runs the line; gives whether the log grew by one line that holds
    //! exactly its bytes.
    bool logged(const std::string& line) {
        const size_t before = engine.viewCommands().size();
        runLine(line, engine, session);
        const std::vector<std::string> log = loggedLines(engine);
        return log.size() == before + 1 && log.back() == line;
    }
    //! True when the line logged last is kept as a reference to a row.
    bool lastIsRow() const {
        const CommandLog& log = engine.viewCommands();
        return log.entry(log.size() - 1).table != nullptr;
    }
};

struct LineForm {
    const char* why;
    std::string line;
    bool asRow;
};

const std::string createT = "CREATE TABLE T ( id INTEGER , name VARCHAR(20) ) ;";

const std::vector<LineForm> lineForms{
    {"the common form", R"(INSERT INTO T VALUES FROM ( 1 , "a" ) ;)", true},
    {"an empty cell", R"(INSERT INTO T VALUES FROM ( 2 , "" ) ;)", true},
    {"a quote inside the cell", R"(INSERT INTO T VALUES FROM ( 3 , "a"b" ) ;)", true},
    {"a cell of one quote", R"(INSERT INTO T VALUES FROM ( 4 , """ ) ;)", true},
    {"digits in a string column", R"(INSERT INTO T VALUES FROM ( 12 , "12" ) ;)", true},
    {"a quote inside an integer", R"(INSERT INTO T VALUES FROM ( x"y , "b" ) ;)", true},
    {"two blanks", R"(INSERT INTO T VALUES FROM (  5 , "a" ) ;)", false},
    {"a leading blank", R"( INSERT INTO T VALUES FROM ( 5 , "a" ) ;)", false},
    {"a trailing blank", R"(INSERT INTO T VALUES FROM ( 5 , "a" ) ; )", false},
    {"a tab", "INSERT INTO T VALUES FROM ( 5 ,\t\"a\" ) ;", false},
    {"a carriage return at the end", "INSERT INTO T VALUES FROM ( 5 , \"a\" ) ;\r", false},
    {"a missing comma", R"(INSERT INTO T VALUES FROM ( 5 "a" ) ;)", false},
    {"a comma after the last value", R"(INSERT INTO T VALUES FROM ( 5 , "a" , ) ;)", false},
    {"a value past the columns", R"(INSERT INTO T VALUES FROM ( 5 , "a" ) "b" ;)", false},
    {"an opening quote only", R"(INSERT INTO T VALUES FROM ( 5 , "abc ) ;)", false},
    {"text after the last quote", R"(INSERT INTO T VALUES FROM ( 5 , "a"b ) ;)", false},
    // Two differences that keep the row line's length.
    {"two blanks and an opening quote only", R"(INSERT INTO T VALUES FROM (  5 , "abc ) ;)", false},
    {"a comma moved past the last value", R"(INSERT INTO T VALUES FROM ( 5 "a" , ) ;)", false},
    {"a form feed for a blank", "INSERT INTO T VALUES FROM ( 5 , \"a\"\f) ;", false},
    {"a comma for the integer", R"(INSERT INTO T VALUES FROM ( , , "a" ) ;)", true},
    {"the common form again", R"(INSERT INTO T VALUES FROM ( 6 , "c" ) ;)", true},
};

std::string fileOf(const std::vector<std::string>& lines) {
    return joined(lines, lines.size());
}

TEST_F(LoggedShell, RebuildableInsertsBecomeRowsAndEveryLineComesBackExactly) {
    ASSERT_TRUE(logged(createT));
    std::vector<std::string> saved{createT};
    for (const LineForm& form : lineForms) {
        ASSERT_TRUE(logged(form.line)) << form.why;
        EXPECT_EQ(lastIsRow(), form.asRow) << form.why;
        saved.push_back(form.line);
        // A value that does not fit adds nothing and is not logged.
        const size_t size = engine.viewCommands().size();
        runLine(R"(INSERT INTO T VALUES FROM ( "7" , "a" ) ;)", engine, session);
        runLine(R"(INSERT INTO T VALUES FROM ( 7 , "a" , 8 ) ;)", engine, session);
        EXPECT_EQ(engine.viewCommands().size(), size) << form.why;
    }
    EXPECT_EQ(engine.findTable("T")->getRowCount(), static_cast<int32_t>(lineForms.size()));
    runLine("SHOW T ;", engine, session);
    runLine("SAVE s ;", engine, session);
    EXPECT_EQ(fileText("s.txt"), fileOf(saved));

    // Replayed, the lines are kept the same ways, and saved the same again.
    DBEngine again(files);
    runLine("OPEN s ;", again, session);
    const CommandLog& log = again.viewCommands();
    ASSERT_EQ(log.size(), saved.size() + 1);
    for (size_t i = 0; i < lineForms.size(); ++i) {
        EXPECT_EQ(log.entry(i + 2).table != nullptr, lineForms[i].asRow) << lineForms[i].why;
    }
    runLine("SAVE t ;", again, session);
    EXPECT_EQ(fileText("t.txt"), fileOf(saved));
}

TEST_F(LoggedShell, ClosedTablesStillSaveTheRowsTheLogRefersTo) {
    // Two tables of one name get every row; the log refers to the first.
    const std::vector<std::string> lines{
        "CREATE TABLE T ( a INTEGER ) ;",
        "CREATE TABLE T ( a INTEGER ) ;",
        "INSERT INTO T VALUES FROM ( 1 ) ;",
        "INSERT INTO T VALUES FROM ( 2 ) ;",
        "CLOSE T ;",
        "CREATE TABLE T ( b VARCHAR(5) ) ;",
        R"(INSERT INTO T VALUES FROM ( "new" ) ;)",
        "CLOSE T ;",
        "SAVE s ;",
    };
    for (const std::string& line : lines) {
        ASSERT_TRUE(logged(line)) << line;
        if (line.starts_with("INSERT")) {
            EXPECT_TRUE(lastIsRow()) << line;
        }
    }
    EXPECT_TRUE(engine.viewRelations().empty());
    EXPECT_EQ(loggedLines(engine), lines);
    // Every line but the SAVE: the CLOSE lines too, so that a replay ends
    // with no table, as the session did.
    EXPECT_EQ(fileText("s.txt"), fileOf({lines.begin(), lines.end() - 1}));
}

// SAVE reads each table's cells in row order, on from its last row line,
// across lines of other tables and rows whose lines are kept as text; a
// second SAVE reads them again from the first row.
TEST_F(LoggedShell, RowLinesOfInterleavedTablesAreSavedInOrder) {
    const std::vector<std::string> lines{
        R"(CREATE TABLE A ( a INTEGER , b VARCHAR(9) ) ;)",
        R"(CREATE TABLE B ( c VARCHAR(9) ) ;)",
        R"(INSERT INTO A VALUES FROM ( 1 , "x" ) ;)",
        R"(INSERT INTO B VALUES FROM ( "p" ) ;)",
        R"(INSERT INTO A VALUES FROM (  2 , "yy" ) ;)",  // kept as text
        R"(INSERT INTO B VALUES FROM ( "q" ) ;)",
        R"(INSERT INTO A VALUES FROM ( 3 , "" ) ;)",
        R"(INSERT INTO B VALUES FROM ( "r" ) ;)",
    };
    for (const std::string& line : lines) {
        runLine(line, engine, session);
    }
    runLine("SAVE s ;", engine, session);
    runLine("SAVE t ;", engine, session);
    EXPECT_EQ(fileText("s.txt"), fileOf(lines));
    EXPECT_EQ(fileText("t.txt"), fileOf(lines));
    std::vector<std::string> all = lines;
    all.emplace_back("SAVE s ;");
    all.emplace_back("SAVE t ;");
    EXPECT_EQ(loggedLines(engine), all);
}

TEST_F(LoggedShell, NestedReplaysLogTheirInsertsAsRows) {
    std::ofstream("inner.txt", std::ios::binary) << createT << "\n"
                                                 << R"(INSERT INTO T VALUES FROM ( 1 , "a" ) ;)"
                                                 << "\n";
    std::ofstream("outer.txt", std::ios::binary) << "OPEN inner ;\n"
                                                 << R"(INSERT INTO T VALUES FROM ( 2 , "b" ) ;)"
                                                 << "\n"
                                                 << "INSERT INTO T VALUES FROM ( 3 , \"c\" ) ;\r\n";
    runLine("OPEN outer ;", engine, session);
    const CommandLog& log = engine.viewCommands();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log.entry(3).table, engine.findTable("T"));
    EXPECT_EQ(log.entry(4).table, engine.findTable("T"));
    EXPECT_EQ(log.entry(5).table, nullptr);
    runLine("SAVE s ;", engine, session);
    EXPECT_EQ(fileText("s.txt"), createT + "\n" + R"(INSERT INTO T VALUES FROM ( 1 , "a" ) ;)" +
                                     "\n" + R"(INSERT INTO T VALUES FROM ( 2 , "b" ) ;)" + "\n" +
                                     "INSERT INTO T VALUES FROM ( 3 , \"c\" ) ;\r\n");
}

// The log against a list of the lines it should hold, through a long mixed
// run of text lines (of every size, across block ends), row lines of
// consecutive and scattered rows, room made ahead, and lines dropped,
// several in a row.
TEST(CommandLogRows, MixedAppendsReservationsAndDropsKeepEveryLine) {
    Relation table = makeTable("T", {"a", "b"});
    for (int r = 0; r < 500; ++r) {
        table.insertTuple({std::to_string(r), std::string(static_cast<size_t>(r % 7), 'x')});
    }
    auto rowLine = [&](int32_t row) {
        std::string line;
        appendRowLine(line, table, row);
        return line;
    };
    CommandLog log;
    std::vector<std::string> expected;
    std::mt19937 random(21);
    int32_t nextRow = 0;
    for (int step = 0; step < 20000; ++step) {
        const auto pick = static_cast<unsigned>(random() % 10);
        if (pick < 3) {
            const size_t length = random() % 8 == 0 ? random() % 40000 : random() % 60;
            expected.emplace_back(length, static_cast<char>('a' + step % 26));
            log.append(expected.back());
        } else if (pick < 6) {
            const int32_t row = random() % 4 == 0 ? static_cast<int32_t>(random() % 500) : nextRow;
            nextRow = (row + 1) % 500;
            log.appendRow(table, row);
            expected.push_back(rowLine(row));
        } else if (pick < 8) {
            // Room for a line of any size, perhaps a block that stays empty.
            log.reserveFor(random() % 2 == 0 ? random() % 60 : random() % 70000);
        } else {
            for (auto drops = static_cast<unsigned>(random() % 3); drops > 0 && !expected.empty();
                 --drops) {
                expected.pop_back();
                log.dropLast();
            }
        }
        ASSERT_EQ(log.size(), expected.size()) << "step " << step;
        if (step % 500 == 0 || step == 19999) {
            std::string scratch;
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(log.line(i, scratch), expected[i]) << "step " << step << ", line " << i;
            }
        }
    }
    EXPECT_TRUE(log.refersTo(table));
}

// A line left out stays when lines were logged after it, as an OPEN's are;
// left out as the last line, it goes.
TEST(CommandLogRecord, ALineLeftOutStaysOnlyWhenLinesFollowIt) {
    const LineVerdict leftOut{.keep = LineVerdict::Keep::nothing};
    CommandLog log;
    const LogMark open = log.begin("OPEN f extra ;");
    log.record(log.begin("CREATE TABLE T ( a INTEGER ) ;"), LineVerdict{});
    log.record(open, leftOut);
    std::string scratch;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.line(0, scratch), "OPEN f extra ;");
    log.record(log.begin("SHOW T ;"), leftOut);
    EXPECT_EQ(log.size(), 2u);
}

}  // namespace

// --- Queries -----------------------------------------------------------------
//
// A query is left out of the log; one that made a table is replaced by the
// lines that rebuild the table: its CREATE TABLE line as text and a row line
// for each of its rows, as one run.

namespace {

TEST(CommandLogQueries, AQueryIsLeftOutAndOneThatMadeATableLeavesItsLines) {
    Relation made("Kept",
                  {Attribute("n", "INTEGER", true, 0), Attribute("s", "VARCHAR", false, 8)});
    made.insertTuple({"1", "a"});
    made.insertTuple({"2", ""});
    CommandLog log;
    log.record(log.begin("SHOW T ;"), LineVerdict{});
    log.record(log.begin("QUERY T ;"), LineVerdict{.keep = LineVerdict::Keep::nothing});
    log.record(log.begin("QUERY T INTO Kept ;"),
               LineVerdict{.keep = LineVerdict::Keep::tableLines, .table = &made});
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{
                  "SHOW T ;",
                  "CREATE TABLE Kept ( n INTEGER , s VARCHAR(8) ) PRIMARY KEY ( n ) ;",
                  "INSERT INTO Kept VALUES FROM ( 1 , \"a\" ) ;",
                  "INSERT INTO Kept VALUES FROM ( 2 , \"\" ) ;",
              }));
    EXPECT_EQ(log.entry(3).table, &made);
    EXPECT_TRUE(log.refersTo(made));
    // A row added to the table afterwards continues the run of its rows.
    made.insertTuple({"3", "c"});
    log.appendRow(made, 2);
    EXPECT_EQ(log.size(), 5u);

    // A made table without rows leaves its CREATE TABLE line alone.
    const Relation none("Empty");
    log.record(log.begin("QUERY T COLUMNS ( x ) INTO Empty ;"),
               LineVerdict{.keep = LineVerdict::Keep::tableLines, .table = &none});
    EXPECT_EQ(linesOf(log).back(), "CREATE TABLE Empty ( ) ;");
}

// Tables made of the texts that a CREATE TABLE or INSERT INTO line reads in
// a way of its own (punctuation, key words, quotes, types with and without
// a length), their lines replayed in a fresh engine: the lines rebuild the
// table exactly when linesRebuild says so, and only then.
TEST(CommandLogQueries, LinesRebuildATableExactlyWhenTheCheckSaysSo) {
    const std::vector<std::string> names = {"a",       "k",   "(",  ")",  ",", "=",  ";",
                                            "PRIMARY", "KEY", "(8", "8)", "",  "a b"};
    const std::vector<std::string> types = {"INTEGER", "VARCHAR", "8,",    "8)",       "8R",
                                            "",        "(",       "V(20)", "INTEGER(", "a b"};
    const std::vector<int32_t> lengths = {0, 8, 20, -3};
    const std::vector<std::string> cells = {"1", "x", "", "\"q", "a\"b", ",", ")", "(", ";", "a b"};
    std::mt19937 random(38);
    const auto pick = [&random](const auto& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
    };
    SystemFiles files;
    size_t rebuilt = 0;
    for (int run = 0; run < 20000; ++run) {
        std::vector<Attribute> columns;
        const int width = std::uniform_int_distribution<int>(0, 3)(random);
        const int rows = std::uniform_int_distribution<int>(0, 2)(random);
        for (int c = 0; c < width; ++c) {
            columns.emplace_back(pick(names), pick(types), random() % 3 == 0, pick(lengths));
            for (int r = 0; r < rows; ++r) {
                columns.back().addCell(pick(cells));
            }
        }
        const Relation table(pick(std::vector<std::string>{"T", "(", ";", "VALUES"}), columns);
        std::vector<std::string> lines(1);
        appendCreateLine(lines[0], table);
        for (int32_t r = 0; r < table.getRowCount(); ++r) {
            appendRowLine(lines.emplace_back(), table, r);
        }
        DBEngine fresh(files);
        std::ostringstream out;
        Session script(out, files, false);
        for (const std::string& line : lines) {
            runLine(line, fresh, script);
        }
        const std::span<Relation* const> made = fresh.findTables(table.getTableName());
        const bool same = fresh.viewRelations().size() == 1 && made.size() == 1 &&
                          dump(*made.front()) == dump(table);
        ASSERT_EQ(linesRebuild(table), same) << lines[0] << (lines.size() > 1 ? lines[1] : "");
        rebuilt += same ? 1 : 0;
    }
    // Both verdicts were put to the test often.
    EXPECT_GT(rebuilt, 2000u);
    EXPECT_LT(rebuilt, 18000u);
}

}  // namespace
