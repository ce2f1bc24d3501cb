// Tab completion: the candidates for the word at the cursor in each place of
// a statement, from a small catalog and a fake working directory.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestTables.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "shell/Completion.h"

namespace {

using Words = std::vector<std::string>;

class Completion : public ::testing::Test {
  protected:
    Completion() {
        engine.createTable(makeTable("Food", {"Dish", "Drink"}));
        engine.createTable(makeTable("MoarFood", {"Snack"}));
        // A second Food: offered once, and its columns are not the ones looked up.
        engine.createTable(makeTable("Food", {"Other"}));
        engine.createTable(makeTable("pets", {}));
    }

    Words complete(const std::string& line) {
        const size_t wordStart = line.find_last_of(" \t") + 1;  // 0 when no white space
        return completionCandidates(std::string_view(line).substr(0, wordStart),
                                    std::string_view(line).substr(wordStart), engine, listFiles);
    }

    std::ostringstream out;
    SystemFiles files;
    DBEngine engine{files};
    int listings = 0;
    FileLister listFiles = [this] {
        ++listings;
        return Words{"food.txt", "Food.txt", "notes.md", ".txt", "two words.txt", "a.txt.bak"};
    };
};

TEST_F(Completion, CandidatesByPlaceInTheStatement) {
    const Words keywords{"CLOSE", "CREATE", "DELETE", "EXIT", "EXPLAIN", "HELP",  "INSERT",
                         "LET",   "OPEN",   "QUERY",  "SAVE", "SHOW",    "UPDATE"};
    const Words tables{"Food", "MoarFood", "pets"};
    const Words types{"CHAR(", "INTEGER", "VARCHAR("};
    const struct {
        std::string line;
        Words expected;
    } cases[] = {
        // Statement keywords, case-sensitive, also after leading white space.
        {"", keywords},
        {"  \t", keywords},
        {"CRE", {"CREATE"}},
        {"S", {"SAVE", "SHOW"}},
        // A keyword begun in lower case is completed to the keyword.
        {"cre", {"CREATE"}},
        {"s", {"SAVE", "SHOW"}},
        {"sHo", {}},
        {"CREATE", {"CREATE"}},
        // The keyword that must follow.
        {"CREATE ", {"TABLE"}},
        {"INSERT I", {"INTO"}},
        {"INSERT INTO Food ", {"VALUES"}},
        {"INSERT INTO Food VALUES ", {"FROM"}},
        {"INSERT INTO Food VALUES FROM ", {}},
        {"DELETE ", {"FROM"}},
        {"UPDATE Food ", {"SET"}},
        // Table names, each once.
        {"SHOW ", tables},
        {"SHOW Moar", {"MoarFood"}},
        {"SHOW  \t Fo", {"Food"}},
        {"CLOSE p", {"pets"}},
        {"INSERT INTO ", tables},
        {"DELETE FROM M", {"MoarFood"}},
        {"UPDATE ", tables},
        {"SHOW Food ", {}},
        {"INSERT INTO", {"INTO"}},
        {"INSERT TO ", {}},
        {"EXIT ", {}},
        {"EXPLAIN Food J", {"JOIN"}},
        {"EXPLAIN Food I", {"INTERSECT"}},  // no INTO: EXPLAIN keeps nothing
        {"show ", {}},
        {"sho Fo", {}},
        // CREATE TABLE: types after each definition's name, then PRIMARY KEY.
        {"CREATE TABLE T ( ", {}},
        {"CREATE TABLE T ( a ", types},
        {"CREATE TABLE T ( a V", {"VARCHAR("}},
        {"CREATE TABLE T ( a INTEGER ", {}},
        {"CREATE TABLE T ( a INTEGER , ", {}},
        {"CREATE TABLE T ( a INTEGER , b ", types},
        {"CREATE TABLE T ( a INTEGER b ", types},
        {"CREATE TABLE T ( a INTEGER ) ", {"PRIMARY"}},
        {"CREATE TABLE T ( a INTEGER ) PRIMARY ", {"KEY"}},
        {"CREATE TABLE T ( a INTEGER ) PRIMARY KEY ", {}},
        {"CREATE TABLE T ", {}},
        // Columns of the first table of that name after SET and WHERE.
        {"UPDATE Food SET ( ", {"Dish", "Drink"}},
        {"UPDATE Food SET ( Dish = x , Dr", {"Drink"}},
        {"UPDATE Food SET ( Dish = x ) WHERE ( ", {"Dish", "Drink"}},
        {"DELETE FROM MoarFood WHERE ( ", {"Snack"}},
        {"DELETE FROM MoarFood ", {}},
        {"UPDATE Nothing SET ( ", {}},
        // A query: tables where an operand goes, the query words after a
        // term (INTO outside parentheses, AS after a name, ON after a JOIN's
        // right term), the columns of the term where a column goes (a shared
        // name qualified too), the operators after an operand, AND and OR
        // after a comparison.
        {"QUERY ", tables},
        {"QUERY Food UNION M", {"MoarFood"}},
        {"QUERY ( ( ", tables},
        {"QUERY Food ",
         {"AS", "COLUMNS", "DISTINCT", "FIRST", "GROUP", "INTERSECT", "INTO", "JOIN", "MINUS",
          "ORDER", "RENAME", "TIMES", "UNION", "WHERE"}},
        {"QUERY ( Food WHERE ( Dish \"x\" = ) ",
         {"COLUMNS", "DISTINCT", "FIRST", "GROUP", "INTERSECT", "JOIN", "MINUS", "ORDER", "RENAME",
          "TIMES", "UNION", "WHERE"}},
        {"QUERY Food U", {"UNION"}},
        {"QUERY Food WHERE ( ", {"Dish", "Drink", "NOT"}},
        {"QUERY Food WHERE ( D", {"Dish", "Drink"}},
        {"QUERY Food WHERE ( Dish ", {"!=", "<", "<=", "<>", "=", ">", ">=", "Dish", "Drink"}},
        {"QUERY Food WHERE ( Dish \"x\" ", {"!=", "<", "<=", "<>", "=", ">", ">="}},
        {"QUERY Food WHERE ( Dish = D", {"Dish", "Drink"}},
        {"QUERY Food WHERE ( Dish = \"x\" ", {"AND", "OR"}},
        {"QUERY Food WHERE ( NOT ( Dish = \"x\" OR ", {"Dish", "Drink", "NOT"}},
        {"QUERY Food AS F JOIN MoarFood ",
         {"AS", "COLUMNS", "DISTINCT", "FIRST", "GROUP", "INTERSECT", "INTO", "JOIN", "MINUS", "ON",
          "ORDER", "RENAME", "TIMES", "UNION", "WHERE"}},
        {"QUERY Food AS F JOIN MoarFood ON ( ", {"Dish", "Drink", "NOT", "Snack"}},
        {"QUERY Food AS F JOIN Food ON ( F.D", {"F.Dish", "F.Drink"}},
        {"QUERY ( Food TIMES MoarFood ) WHERE ( S", {"Snack"}},
        {"QUERY Food COLUMNS ( Dish , D", {"Dish", "Drink"}},
        {"QUERY Food UNION MoarFood COLUMNS ( ", {"Snack"}},
        {"QUERY ( Food TIMES MoarFood ) COLUMNS ( ", {"Dish", "Drink", "Snack"}},
        {"QUERY Food RENAME ( a b ) WHERE ( ", {"NOT", "a", "b"}},
        {"QUERY Food RENAME ( ", {}},
        {"QUERY Nothing WHERE ( ", {"NOT"}},
        {"QUERY Food INTO ", {}},
        {"QUERY Food ) ", {}},
        // Save names: NAME for each NAME.txt that could be typed as a token.
        {"SAVE ", {"Food", "food"}},
        {"OPEN f", {"food"}},
        {"OPEN food ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(complete(c.line), c.expected) << "line: \"" << c.line << '"';
    }
}

TEST_F(Completion, InsideOrderAndGroupAndWhereANamedQueryStands) {
    engine.nameQuery("Meals", "Food COLUMNS ( Dish )");
    const Words functions{"AVG", "COUNT", "MAX", "MIN", "SUM"};
    const struct {
        std::string line;
        Words expected;
    } cases[] = {
        {"QUERY ", {"Food", "Meals", "MoarFood", "pets"}},
        {"QUERY Food UNION Me", {"Meals"}},
        {"QUERY Meals ORDER ( ", {"Dish"}},
        {"QUERY Food ORDER ( Dish ", {"ASC", "DESC", "Dish", "Drink"}},
        {"QUERY Food ORDER ( Dish D", {"DESC", "Dish", "Drink"}},
        {"QUERY Food ORDER ( Dish DESC ", {"Dish", "Drink"}},
        {"QUERY Food ORDER ( Dish ) ",
         {"COLUMNS", "DISTINCT", "FIRST", "GROUP", "INTERSECT", "INTO", "JOIN", "MINUS", "ORDER",
          "RENAME", "TIMES", "UNION", "WHERE"}},
        {"QUERY Food GROUP ( ", {"AVG", "COUNT", "Dish", "Drink", "MAX", "MIN", "SUM"}},
        {"QUERY Food GROUP ( Dish , C", {"COUNT"}},
        {"QUERY Food GROUP ( COUNT ( ", {"Dish", "Drink"}},
        {"QUERY Food GROUP ( COUNT ( * ) ",
         {"AS", "AVG", "COUNT", "Dish", "Drink", "MAX", "MIN", "SUM"}},
        {"QUERY Food GROUP ( COUNT ( * ) AS ", {}},
        {"QUERY Food FIRST ( ", {}},
        {"QUERY Food DISTINCT ",
         {"COLUMNS", "DISTINCT", "FIRST", "GROUP", "INTERSECT", "INTO", "JOIN", "MINUS", "ORDER",
          "RENAME", "TIMES", "UNION", "WHERE"}},
        // LET: a new name, then a query, which INTO does not end.
        {"LET ", {}},
        {"LET Dishes = ", {"Food", "Meals", "MoarFood", "pets"}},
        {"LET Dishes = Food I", {"INTERSECT"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(complete(c.line), c.expected) << "line: \"" << c.line << '"';
    }
}

TEST_F(Completion, ListsTheDirectoryOnlyWhereASaveNameGoes) {
    complete("SHOW ");
    complete("");
    complete("INSERT INTO Food ");
    EXPECT_EQ(listings, 0);
    complete("OPEN ");
    EXPECT_EQ(listings, 1);
}

}  // namespace
