/*
 * Runs an engine through its catalog calls, its command log and its saves, and checks the outcome
 * through copies of the catalog, the logged lines and the bytes on disk. Catalog tests call the
 * engine directly, while save tests first fill the log with text lines that are stored but never
 * executed, so log and catalog stay independent. A named save filters the log and a save without a
 * name writes it whole. Save tests work with relative file names in a scratch directory and
 * compare its entire listing, so a leftover file fails them as surely as wrong content does.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CaptureOutput.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"

namespace {

namespace fs = std::filesystem;

// Goes through the copy that getRelations returns, so the names come in catalog order and a
// repeated name appears once for each of its tables.
std::vector<std::string> catalogNames(const DBEngine& engine) {
    std::vector<std::string> names;
    for (const Relation& table : engine.getRelations()) {
        names.push_back(table.getTableName());
    }
    return names;
}

// Binary mode keeps carriage returns and newlines as they are on disk. A file that cannot be
// opened also reads as the empty string, so a test expecting no content has to check separately
// that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
// before the next line of the test runs. Earlier content is truncated.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

//! The names of the entries of a directory.
std::set<std::string> entries(const fs::path& directory = ".") {
    // Directory iteration has no specified order; the sorted set makes the result comparable with
    // a literal.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Puts the lines into the log without running them: a logged CREATE TABLE adds nothing to the
// catalog.
void logLines(DBEngine& engine, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        engine.storeCommand(line);
    }
}

using DBEngineCatalog = EngineTest;
using DBEngineLog = EngineTest;

// --- Catalog -----------------------------------------------------------------

TEST_F(DBEngineCatalog, StartsEmpty) {
    EXPECT_TRUE(engine.getRelations().empty());
    EXPECT_TRUE(loggedLines(engine).empty());
    EXPECT_EQ(engine.tablesEverAdded(), 0);
}

// A table may be made from a name, from a name with columns, or from a finished relation. Neither
// an empty name nor one already in use is refused, so five calls give five tables in call order.
TEST_F(DBEngineCatalog, EveryCreateFormAppends) {
    std::vector<Attribute> columns{Attribute("a", "INTEGER", true, 0)};
    // The cell is added before the columns are handed over, so the table starts with one row, and
    // the dump comparison below covers it as well as the column.
    columns[0].addCell("7");
    engine.createTable("Bare");
    engine.createTable("WithColumns", columns);
    engine.createTable(makeTable("Whole", {"x", "y"}, {{"1", "2"}}));
    engine.createTable("");
    engine.createTable("Bare");
    EXPECT_EQ(engine.tablesEverAdded(), 5);
    EXPECT_EQ(catalogNames(engine),
              (std::vector<std::string>{"Bare", "WithColumns", "Whole", "", "Bare"}));

    const std::vector<Relation> catalog = engine.getRelations();
    EXPECT_EQ(catalog[0].columnCount(), 0);
    EXPECT_EQ(dump(catalog[1]), dump(Relation("WithColumns", columns)));
    EXPECT_EQ(rowsOf(catalog[2]), (Rows{{"1", "2"}}));
}

// The copy is deep: neither a row inserted into one of its tables nor emptying the whole vector
// reaches the engine, which still holds the single row 1.
TEST_F(DBEngineCatalog, GetRelationsIsACopy) {
    engine.createTable(makeTable("T", {"a"}, {{"1"}}));
    std::vector<Relation> copy = engine.getRelations();
    copy[0].insertTuple({"2"});
    copy.clear();
    EXPECT_EQ(rowsOf(engine.getRelations().at(0)), (Rows{{"1"}}));
}

// With two tables named T, the one created first wins. It sits at index 1, behind Other, so a
// lookup that merely returned the front of the catalog would fail here.
TEST_F(DBEngineCatalog, LookupGivesFirstTableOfThatNameInsideTheCatalog) {
    engine.createTable(makeTable("Other", {"o"}));
    engine.createTable(makeTable("T", {"first"}));
    engine.createTable(makeTable("T", {"second"}));
    Relation* table = engine.findTable("T");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getAttributeNames(), (std::vector<std::string>{"first"}));
    EXPECT_EQ(std::as_const(engine).findTable("T"), table);
    // The span owns neither the pointers nor the tables. Its order is creation order, and its
    // first element is the very pointer findTable gave.
    const std::span<Relation* const> tables = engine.findTables("T");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], table);
    EXPECT_EQ(tables[1]->getAttributeNames(), (std::vector<std::string>{"second"}));

    // The pointer leads into the catalog itself, so the inserted row shows up in a catalog copy
    // taken afterwards.
    EXPECT_EQ(table->insertTuple({"through the pointer"}), TableChange::done);
    EXPECT_EQ(rowsOf(engine.getRelations()[1]), (Rows{{"through the pointer"}}));
}

TEST_F(DBEngineCatalog, LookupOfMissingNameGivesNone) {
    EXPECT_EQ(engine.findTable("Food"), nullptr);
    EXPECT_TRUE(engine.findTables("Food").empty());

    // A non-empty catalog does not hand out its first table instead, nor the
    // tables of the name looked up last.
    engine.createTable(makeTable("Food", {"a"}));
    // A successful lookup comes first, so that a result remembered from it would be exposed by the
    // misses that follow.
    ASSERT_NE(engine.findTable("Food"), nullptr);
    // Near misses: another case, a trailing space, no name at all, and a longer name that ends in
    // the stored one. Only an exact match counts.
    for (const char* name : {"food", "Food ", "", "MoarFood"}) {
        EXPECT_EQ(engine.findTable(name), nullptr) << '"' << name << '"';
        EXPECT_EQ(std::as_const(engine).findTable(name), nullptr) << '"' << name << '"';
        EXPECT_TRUE(engine.findTables(name).empty()) << '"' << name << '"';
    }

    // A closed name is found no more.
    engine.deleteRelation("Food");
    EXPECT_EQ(engine.findTable("Food"), nullptr);
    EXPECT_TRUE(engine.findTables("Food").empty());
}

TEST_F(DBEngineCatalog, InsertValuesReachesEveryTableOfThatName) {
    engine.createTable(makeTable("T", {"a", "b"}));
    engine.createTable(makeTable("U", {"a", "b"}));
    engine.createTable(makeTable("T", {"c", "d"}));
    // The result counts the tables that refused the row, not the rows added: 0 here means both T
    // tables took it.
    EXPECT_EQ(engine.insertValues("T", {"1", "2"}), 0u);
    const std::vector<Relation> catalog = engine.getRelations();
    EXPECT_EQ(rowsOf(catalog[0]), (Rows{{"1", "2"}}));
    EXPECT_TRUE(rowsOf(catalog[1]).empty());
    EXPECT_EQ(rowsOf(catalog[2]), (Rows{{"1", "2"}}));

    // No table refuses a row no table is given.
    EXPECT_EQ(engine.insertValues("Missing", {"1", "2"}), 0u);
    // Names are case-sensitive, so t matches no table and the result is again 0. A zero alone
    // therefore does not prove that a row was stored.
    EXPECT_EQ(engine.insertValues("t", {"1", "2"}), 0u);
    EXPECT_EQ(dump(engine.getRelations()[1]), dump(catalog[1]));
}

TEST_F(DBEngineCatalog, InsertValuesOfWrongLengthIsRefusedPerTable) {
    engine.createTable(makeTable("T", {"a", "b", "c"}));
    engine.createTable(makeTable("T", {"a", "b"}));
    engine.createTable(makeTable("T", {"x"}));
    // The row fits only the middle table; the other two each refuse it.
    EXPECT_EQ(engine.insertValues("T", {"1", "2"}), 2u);
    const std::vector<Relation> catalog = engine.getRelations();
    EXPECT_TRUE(rowsOf(catalog[0]).empty());
    EXPECT_EQ(rowsOf(catalog[1]), (Rows{{"1", "2"}}));
    EXPECT_TRUE(rowsOf(catalog[2]).empty());
}

TEST_F(DBEngineCatalog, DeleteRelationRemovesEveryMatchAndKeepsOrder) {
    // Matches stand at both ends and side by side in the middle; a removal that skipped the
    // element after an erased one would leave a T behind.
    for (const char* name : {"T", "A", "T", "T", "B", "T"}) {
        engine.createTable(name);
    }
    engine.deleteRelation("T");
    EXPECT_EQ(catalogNames(engine), (std::vector<std::string>{"A", "B"}));
    // This counter never goes down: it stays at 6 while the catalog shrinks to nothing, and the
    // next table makes it 7.
    EXPECT_EQ(engine.tablesEverAdded(), 6);

    engine.deleteRelation("Missing");
    EXPECT_EQ(catalogNames(engine), (std::vector<std::string>{"A", "B"}));

    engine.deleteRelation("A");
    engine.deleteRelation("B");
    EXPECT_TRUE(engine.getRelations().empty());
    EXPECT_EQ(engine.tablesEverAdded(), 6);
    engine.createTable("C");
    EXPECT_EQ(engine.tablesEverAdded(), 7);
}

// --- Command log ---------------------------------------------------------------

TEST_F(DBEngineLog, StoresLinesExactlyAndInOrder) {
    const std::vector<std::string> lines{"CREATE TABLE T ( a INTEGER ) ;", "  SHOW\tT ;  ", "",
                                         "no semicolon", "show t ;\r"};
    logLines(engine, lines);
    EXPECT_EQ(loggedLines(engine), lines);
}

// --- Save files ------------------------------------------------------------------

class DBEngineSave : public EngineTest {
  protected:
    // Built anew for every test, so each begins with an empty directory and the relative save
    // names below land there.
    ScratchDirectory scratch;
};

// A line is dropped when, after leading white space, it begins with SAVE, SHOW or OPEN in upper
// case. The text after those four letters is not examined.
TEST_F(DBEngineSave, NamedSaveWritesTheLogWithoutSaveShowAndOpenLines) {
    logLines(engine, {
                         "CREATE TABLE T ( a INTEGER ) ;",
                         "SHOW T ;",
                         "INSERT INTO T VALUES FROM ( 1 ) ;",
                         "SAVE old ;",
                         "OPEN old ;",
                         "CLOSE T ;",  // kept, so that a replay closes it too
                         "SHOWING ;",  // only the prefix is tested
                         "SAVEALL ;",  // likewise
                         "OPENED",     // likewise
                         " SHOW T ;",  // leading white space is looked past
                         "\t\v\f\r SAVE backup ;",
                         "  OPEN x ;",
                         "\tCLOSE T ;",
                         " \t ",  // white space alone: kept
                         " CREATE TABLE U ( b INTEGER ) ;",
                         "show T ;",  // lower case: kept
                         "SHO",       // shorter than the prefix: kept
                         "",          // an empty line stays an empty line
                         "no semicolon",
                         "SAVE s ;",
                     });
    const SaveResult saved = engine.save("s");
    EXPECT_TRUE(saved.written);
    EXPECT_EQ(saved.lines, 10u);
    // Kept lines are written unchanged, leading white space included, and each is closed by one
    // newline.
    EXPECT_EQ(readFile("s.txt"),
              "CREATE TABLE T ( a INTEGER ) ;\n"
              "INSERT INTO T VALUES FROM ( 1 ) ;\n"
              "CLOSE T ;\n"
              "\tCLOSE T ;\n"
              " \t \n"
              " CREATE TABLE U ( b INTEGER ) ;\n"
              "show T ;\n"
              "SHO\n"
              "\n"
              "no semicolon\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"s.txt"}));
    // Filtering affects the file alone; the log still holds all its lines.
    EXPECT_EQ(loggedLines(engine).size(), 20u);
}

TEST_F(DBEngineSave, EveryLoggedLineIsWrittenButTheOneBeingRun) {
    logLines(engine, {"CREATE TABLE A ;", "CREATE TABLE B ;"});
    // Lines stored through storeCommand count as recorded at once, so the last one is written too.
    EXPECT_EQ(engine.save("s").lines, 2u);
    EXPECT_EQ(readFile("s.txt"), "CREATE TABLE A ;\nCREATE TABLE B ;\n");

    // The line begun and not yet recorded is the statement being run: it is
    // not written, whatever it holds, until it is recorded.
    const LogMark mark = engine.beginLine("CREATE TABLE C ;");
    EXPECT_EQ(engine.save("s").lines, 2u);
    EXPECT_EQ(readFile("s.txt"), "CREATE TABLE A ;\nCREATE TABLE B ;\n");
    engine.recordLine(mark, LineVerdict{});
    EXPECT_EQ(engine.save("s").lines, 3u);
    EXPECT_EQ(readFile("s.txt"), "CREATE TABLE A ;\nCREATE TABLE B ;\nCREATE TABLE C ;\n");
}

TEST_F(DBEngineSave, NothingToWriteGivesAnEmptyFile) {
    // An empty log, a log of nothing but the save itself, and one whose lines are all filtered out
    // must give the same result: success with zero lines.
    for (const std::vector<std::string>& log :
         {std::vector<std::string>{}, std::vector<std::string>{"SAVE s ;"},
          std::vector<std::string>{"SHOW Food ;", "SAVE s ;"}}) {
        // A new engine per round keeps the lines of one log from adding up with those of the next.
        DBEngine fresh(files);
        logLines(fresh, log);
        const SaveResult saved = fresh.save("s");
        EXPECT_TRUE(saved.written) << log.size() << " lines logged";
        EXPECT_EQ(saved.lines, 0u) << log.size() << " lines logged";
        // An assertion rather than an expectation, because file_size throws when the file is
        // missing.
        ASSERT_TRUE(fs::is_regular_file("s.txt")) << log.size() << " lines logged";
        EXPECT_EQ(fs::file_size("s.txt"), 0u);
        // Removed so that the next round has to create the file itself.
        fs::remove("s.txt");
    }
}

TEST_F(DBEngineSave, ReplacesAnExistingFileWhole) {
    // The earlier content is longer than the new one, so overwriting without truncation would
    // leave a visible tail.
    writeFile("s.txt", "a much longer earlier content\nwith two lines\n");
    logLines(engine, {"CREATE TABLE A ;", "SAVE s ;"});
    EXPECT_TRUE(engine.save("s").written);
    EXPECT_EQ(readFile("s.txt"), "CREATE TABLE A ;\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"s.txt"}));
}

TEST_F(DBEngineSave, NewFileGetsTheModeOfAnyNewFile) {
    // The mask is process-wide and differs between environments, so it is fixed for the save and
    // put back right after. Mode 666 masked with 022 gives the 644 expected below.
    const mode_t previous = ::umask(022);
    logLines(engine, {"CREATE TABLE A ;", "SAVE s ;"});
    engine.save("s");
    ::umask(previous);
    EXPECT_EQ(fs::status("s.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::group_read |
                                                     fs::perms::others_read);
}

TEST_F(DBEngineSave, ReplacedFileKeepsItsMode) {
    writeFile("s.txt", "earlier\n");
    // Mode 640 differs from the 644 a new file gets under the usual mask of 022, so a replacement
    // that took default permissions would be noticed.
    fs::permissions("s.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    logLines(engine, {"CREATE TABLE A ;", "SAVE s ;"});
    engine.save("s");
    EXPECT_EQ(readFile("s.txt"), "CREATE TABLE A ;\n");
    EXPECT_EQ(fs::status("s.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DBEngineSave, ReadOnlyFileIsRefusedAndKept) {
    // Root bypasses the permission bits, so the save would not be refused.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "every file is writable for root";
    }
    writeFile("s.txt", "earlier\n");
    // Only the file is read-only, its directory stays writable. Swapping in a new file would thus
    // be permitted by the system, and the refusal has to come from the mode of the existing file.
    fs::permissions("s.txt", fs::perms::owner_read);
    logLines(engine, {"CREATE TABLE A ;", "SAVE s ;"});
    const SaveResult saved = engine.save("s");
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.status, FileStatus::fromErrno(EACCES));
    EXPECT_EQ(readFile("s.txt"), "earlier\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"s.txt"}));
}

TEST_F(DBEngineSave, NameIsUsedAsGivenRelativeToWorkingDirectory) {
    fs::create_directory("sub");
    logLines(engine, {"CREATE TABLE A ;", "SAVE sub/s ;"});
    engine.save("sub/s");
    // The name gets .txt appended and is not checked for being a sensible token, so a lone
    // semicolon gives a file too.
    engine.save(";");
    EXPECT_EQ(readFile("sub/s.txt"), "CREATE TABLE A ;\n");
    EXPECT_EQ(readFile(";.txt"), "CREATE TABLE A ;\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"sub", ";.txt"}));
    EXPECT_EQ(entries("sub"), (std::set<std::string>{"s.txt"}));
}

TEST_F(DBEngineSave, MissingDirectoryIsRefusedAndWritesNothing) {
    logLines(engine, {"CREATE TABLE A ;", "SAVE nowhere/s ;"});
    const SaveResult saved = engine.save("nowhere/s");
    // The missing parent directory is not created; the save fails with the system's error and
    // leaves the log as it was.
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.status, FileStatus::fromErrno(ENOENT));
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(loggedLines(engine).size(), 2u);
}

TEST_F(DBEngineSave, DirectoryIsRefusedAndKept) {
    fs::create_directory("s.txt");
    // A file inside makes the directory non-empty, so the test also shows that its contents
    // survive the refused save.
    writeFile("s.txt/inside", "kept");
    logLines(engine, {"CREATE TABLE A ;", "SAVE s ;"});
    const SaveResult saved = engine.save("s");
    EXPECT_FALSE(saved.written);
    EXPECT_EQ(saved.status, FileStatus::fromErrno(EISDIR));
    EXPECT_EQ(entries(), (std::set<std::string>{"s.txt"}));
    EXPECT_EQ(readFile("s.txt/inside"), "kept");
}

// Without a name nothing is filtered: SHOW, OPEN and SAVE lines are written along with the rest,
// and the empty line stays.
TEST_F(DBEngineSave, DefaultSaveWritesTheWholeLog) {
    const std::vector<std::string> log{"CREATE TABLE A ;", "SHOW A ;", "OPEN x ;",
                                       "CLOSE A ;",        "",         "SAVE y ;"};
    logLines(engine, log);
    engine.save();
    EXPECT_EQ(readFile("savefile.txt"),
              "CREATE TABLE A ;\nSHOW A ;\nOPEN x ;\nCLOSE A ;\n\nSAVE y ;\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"savefile.txt"}));

    // An engine with an empty log still replaces the file, which holds six lines from the save
    // before.
    DBEngine empty(files);
    empty.save();
    EXPECT_EQ(readFile("savefile.txt"), "");
}

TEST_F(DBEngineSave, SavingChangesNeitherLogNorCatalog) {
    engine.createTable(makeTable("T", {"a"}, {{"1"}}));
    logLines(engine, {"CREATE TABLE A ;", "SAVE s ;"});
    const std::vector<std::string> log = loggedLines(engine);
    engine.save("s");
    engine.save();
    // A failing save is included, since it too must leave both log and catalog untouched.
    engine.save("nowhere/s");
    EXPECT_EQ(loggedLines(engine), log);
    EXPECT_EQ(catalogNames(engine), (std::vector<std::string>{"T"}));
    EXPECT_EQ(engine.tablesEverAdded(), 1);
}

}  // namespace
