// Queries that shape their answers, typed at a terminal: tables of DISTINCT,
// ORDER, FIRST and GROUP cases and what they print (rows or the refusal and
// its hint); named queries (LET) in use, replaced, forgotten, refused, and in
// a file opened at a terminal; a GROUP kept by INTO through SAVE and a
// script's OPEN.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "CaptureOutput.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "TypedLine.h"
#include "engine/DBEngine.h"
#include "hints/SqlTranslation.h"
#include "io/FileSystem.h"
#include "io/StopRequest.h"
#include "language/Tokenizer.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

// The catalog every case runs on:
//   Marks ( name VARCHAR(8) , year INTEGER , score INTEGER ):
//     Ada 2 10, Bob 1 7, Cy 2 10, Ada 2 10, Di 1 -3, Ed 3 x, Fay 3 007;
//   Nums ( n INTEGER ): 9223372036854775807, 1, -4;
//   Empty ( n INTEGER ): no rows;
//   Tiny ( n INTEGER ): -1 and 200 zeros, whose mean is in (-0.005, 0);
//   Wide ( n INTEGER ): 1 and 99999999999999999999, an integer past 64 bits.
class Shaping : public testing::Test {
  protected:
    Shaping() {
        Session script(discarded, files, false);
        for (const char* line : {
                 "CREATE TABLE Marks ( name VARCHAR(8) , year INTEGER , score INTEGER ) ;",
                 "INSERT INTO Marks VALUES FROM ( \"Ada\" , 2 , 10 ) ;",
                 "INSERT INTO Marks VALUES FROM ( \"Bob\" , 1 , 7 ) ;",
                 "INSERT INTO Marks VALUES FROM ( \"Cy\" , 2 , 10 ) ;",
                 "INSERT INTO Marks VALUES FROM ( \"Ada\" , 2 , 10 ) ;",
                 "INSERT INTO Marks VALUES FROM ( \"Di\" , 1 , -3 ) ;",
                 "INSERT INTO Marks VALUES FROM ( \"Ed\" , 3 , x ) ;",
                 "INSERT INTO Marks VALUES FROM ( \"Fay\" , 3 , 007 ) ;",
                 "CREATE TABLE Nums ( n INTEGER ) ;",
                 "INSERT INTO Nums VALUES FROM ( 9223372036854775807 ) ;",
                 "INSERT INTO Nums VALUES FROM ( 1 ) ;",
                 "INSERT INTO Nums VALUES FROM ( -4 ) ;",
                 "CREATE TABLE Empty ( n INTEGER ) ;",
                 "CREATE TABLE Tiny ( n INTEGER ) ;",
                 "INSERT INTO Tiny VALUES FROM ( -1 ) ;",
                 "CREATE TABLE Wide ( n INTEGER ) ;",
                 "INSERT INTO Wide VALUES FROM ( 1 ) ;",
                 "INSERT INTO Wide VALUES FROM ( 99999999999999999999 ) ;",
             }) {
            runLine(line, engine, script);
        }
        for (int i = 0; i < 200; ++i) {
            runLine("INSERT INTO Tiny VALUES FROM ( 0 ) ;", engine, script);
        }
    }

    //! What `line` prints after its announcement, typed by a person (at a
    //! terminal, with hints, when `explains`).
    std::string answer(const std::string& line, bool explains = false) {
        return typedAnswer(line, engine, files, stop, last, explains);
    }

    ScratchDirectory scratch;
    std::ostringstream discarded;
    SystemFiles files;
    DBEngine engine{files};
    StopRequest stop;
    Outcome last = Outcome::goOn();
};

const std::string marksHeader =
    " name | year | score\n"
    "------+------+-------\n";

TEST_F(Shaping, SuffixesAndTheirRows) {
    const struct {
        const char* query;
        std::string rows;
    } cases[] = {
        // DISTINCT: each row once, at its first place; cells compared as stored.
        {"Marks DISTINCT",
         marksHeader +
             " Ada  |    2 |    10\n Bob  |    1 |     7\n Cy   |    2 |    10\n"
             " Di   |    1 |    -3\n Ed   |    3 |     x\n Fay  |    3 |   007\n(6 rows)\n"},
        {"Marks COLUMNS ( year ) DISTINCT", " year\n------\n    2\n    1\n    3\n(3 rows)\n"},
        // ORDER: numbers first, numerically (007 between 7 and 10), then text;
        // ties keep their order.
        {"Marks ORDER ( score )",
         marksHeader + " Di   |    1 |    -3\n Bob  |    1 |     7\n Fay  |    3 |   007\n"
                       " Ada  |    2 |    10\n Cy   |    2 |    10\n Ada  |    2 |    10\n"
                       " Ed   |    3 |     x\n(7 rows)\n"},
        {"Marks ORDER ( score DESC ) FIRST ( 3 )",
         marksHeader +
             " Ed   |    3 |     x\n Ada  |    2 |    10\n Cy   |    2 |    10\n(3 rows)\n"},
        {"Marks ORDER ( year DESC , name ASC ) COLUMNS ( year name )",
         " year | name\n------+------\n    3 | Ed\n    3 | Fay\n    2 | Ada\n    2 | Ada\n"
         "    2 | Cy\n    1 | Bob\n    1 | Di\n(7 rows)\n"},
        // One key of integers only: ties keep their order either way.
        {"Marks ORDER ( year DESC ) COLUMNS ( name , year )",
         " name | year\n------+------\n Ed   |    3\n Fay  |    3\n Ada  |    2\n Cy   |    2\n"
         " Ada  |    2\n Bob  |    1\n Di   |    1\n(7 rows)\n"},
        {"Marks ORDER ( year ) COLUMNS ( name )",
         " name\n------\n Bob\n Di\n Ada\n Cy\n Ada\n Ed\n Fay\n(7 rows)\n"},
        {"Nums ORDER ( n )",
         " n\n---------------------\n                  -4\n                   1\n"
         " 9223372036854775807\n(3 rows)\n"},
        // In a text column, byte order: "Cy" before "a" but after "Bob".
        {"Marks DISTINCT ORDER ( name DESC ) COLUMNS ( name ) FIRST ( 2 )",
         " name\n------\n Fay\n Ed\n(2 rows)\n"},
        {"Marks FIRST ( 0 )", marksHeader + "(0 rows)\n"},
        {"Nums FIRST ( 99999999999999999999 )",
         " n\n---------------------\n 9223372036854775807\n                   1\n"
         "                  -4\n(3 rows)\n"},
        // GROUP: a row per group in the order of its first row.
        {"Marks GROUP ( year , COUNT ( * ) )",
         " year | count\n------+-------\n    2 |     3\n    1 |     2\n    3 |     2\n(3 rows)\n"},
        {"Marks WHERE ( year 2 = ) GROUP ( SUM ( score ) , MIN ( name ) , MAX ( name ) , "
         "AVG ( score ) AS mean , COUNT ( score ) )",
         " sum_score | min_name | max_name | mean  | count\n"
         "-----------+----------+----------+-------+-------\n"
         "        30 | Ada      | Cy       | 10.00 |     3\n(1 row)\n"},
        // MIN and MAX by the order ORDER uses: 007 is 7, x comes after numbers.
        {"Marks GROUP ( MIN ( score ) , MAX ( score ) , MAX ( year ) )",
         " min_score | max_score | max_year\n-----------+-----------+----------\n"
         "        -3 |         x |        3\n(1 row)\n"},
        {"Marks GROUP ( name , year )",
         " name | year\n------+------\n Ada  |    2\n Bob  |    1\n Cy   |    2\n Di   |    1\n"
         " Ed   |    3\n Fay  |    3\n(6 rows)\n"},
        {"Marks WHERE ( year 1 = ) GROUP ( year , AVG ( score ) , SUM ( score ) )",
         " year | avg_score | sum_score\n------+-----------+-----------\n"
         "    1 |      2.00 |         4\n(1 row)\n"},
        // No rows: one row without a plain column, none with one.
        {"Empty GROUP ( COUNT ( * ) , SUM ( n ) , AVG ( n ) , MIN ( n ) , MAX ( n ) )",
         " count | sum_n | avg_n | min_n | max_n\n-------+-------+-------+-------+-------\n"
         "     0 |     0 |       |       |\n(1 row)\n"},
        {"Empty GROUP ( n , COUNT ( * ) )", " n | count\n---+-------\n(0 rows)\n"},
        // AVG: exact, half away from zero, and a mean in (-0.005, 0) is 0.00.
        {"Nums GROUP ( AVG ( n ) )",
         " avg_n\n------------------------\n 3074457345618258601.33\n(1 row)\n"},
        {"( Nums WHERE ( n 1 = ) UNION Nums WHERE ( n -4 = ) ) GROUP ( AVG ( n ) )",
         " avg_n\n-------\n -1.50\n(1 row)\n"},
        {"Tiny GROUP ( AVG ( n ) , COUNT ( * ) )",
         " avg_n | count\n-------+-------\n  0.00 |   201\n(1 row)\n"},
        {"Tiny FIRST ( 8 ) GROUP ( AVG ( n ) )", " avg_n\n-------\n -0.13\n(1 row)\n"},
        // Qualified names; a GROUP's column keeps the table it came from.
        {"Marks AS m WHERE ( year = 1 ) GROUP ( m.year , COUNT ( * ) ) ORDER ( m.year )",
         " year | count\n------+-------\n    1 |     2\n(1 row)\n"},
        // A mean is a number where it is compared and sorted.
        {"( Marks WHERE ( year 2 = ) UNION Marks WHERE ( year 1 = ) ) GROUP ( year , AVG ( score ) "
         ") "
         "ORDER ( avg_score )",
         " year | avg_score\n------+-----------\n    1 |      2.00\n    2 |     10.00\n(2 rows)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answer("QUERY " + std::string(c.query) + " ;"), c.rows) << c.query;
        EXPECT_TRUE(last.goesOn() && last.failure() == nullptr) << c.query;
    }
    EXPECT_EQ(engine.getRelations().size(), 5u);  // nothing made without INTO
}

TEST_F(Shaping, ExplainSaysHowEachStepShaped) {
    EXPECT_EQ(
        answer("EXPLAIN Marks DISTINCT GROUP ( year , COUNT ( * ) ) ORDER ( count DESC , "
               "year ) FIRST ( 2 ) ;"),
        "FIRST (the first 2): 2 rows; Marks.year, count\n"
        "  ORDER (sorted by count DESC, year): 3 rows; Marks.year, count\n"
        "    GROUP (hashed on year): 3 rows; Marks.year, count\n"
        "      DISTINCT (hashed on every column): 6 rows; Marks.name, Marks.year, Marks.score\n"
        "        Marks: 7 rows; Marks.name, Marks.year, Marks.score\n");
}

TEST_F(Shaping, RefusalsWithTheirHints) {
    const struct {
        const char* query;
        const char* message;
        const char* hint;
    } cases[] = {
        {"Marks ORDER ( scor )", "Failure to return: the requested attribute does not exist.\n",
         "did you mean score?"},
        {"Marks GROUP ( yeer , COUNT ( * ) )",
         "Failure to return: the requested attribute does not exist.\n", "did you mean year?"},
        {"Marks GROUP ( MEDIAN ( score ) )", "Syntax error! 3\n",
         "MEDIAN is no function of GROUP: COUNT, SUM, MIN, MAX and AVG are"},
        {"Marks GROUP ( SUM ( * ) )", "Syntax error! 3\n", "* stands for the rows in COUNT ( * )"},
        {"Marks GROUP ( SUM ( name ) )",
         "FAILURE TO QUERY: SUM and AVG add the cells of an INTEGER column.\n",
         "name is VARCHAR(8)"},
        {"Marks GROUP ( year , SUM ( score ) )",
         "FAILURE TO QUERY: SUM of score met \"x\", which is not an integer.\n",
         "a WHERE before the GROUP"},
        {"Marks GROUP ( AVG ( score ) )",
         "FAILURE TO QUERY: AVG of score met \"x\", which is not an integer.\n", "each cell"},
        {"Nums GROUP ( SUM ( n ) )", "FAILURE TO QUERY: the SUM of n passes 64 bits at 1.\n",
         "a SUM holds 64 bits"},
        {"Wide GROUP ( AVG ( n ) )",
         "FAILURE TO QUERY: AVG of n met \"99999999999999999999\", an integer past 64 bits.\n",
         "each cell"},
        {"Marks GROUP ( COUNT ( * ) , COUNT ( year ) )",
         "FAILURE TO QUERY: two columns of the result have one name.\n",
         "two columns would be named count: list a column once, and give a function's column "
         "a name of its own with AS"},
        {"Marks GROUP ( year , year )",
         "FAILURE TO QUERY: two columns of the result have one name.\n",
         "named year: list a column once"},
        {"Marks GROUP ( year , COUNT ( * ) AS year )",
         "FAILURE TO QUERY: two columns of the result have one name.\n", "named year"},
        {"Marks GROUP ( year AS y )", "Syntax error! 3\n", "found \"AS\""},
        {"Marks GROUP ( )", "Syntax error! 3\n", "wants a column name or a function next"},
        {"Marks GROUP ( COUNT ( * )", "Syntax error! 3\n", "found \";\""},
        {"Marks ORDER ( DESC )", "Syntax error! 3\n", "wants a column name next"},
        {"( Marks TIMES Marks ) ORDER ( year )",
         "FAILURE TO QUERY: the column name is ambiguous.\n", "Marks.year"},
        {"Marks ORDER ( year ASC DESC )", "Syntax error! 3\n", "found \"DESC\""},
        {"Marks DESC", "Syntax error! 5\n", "DESC follows a key inside ORDER ( ... )"},
        {"Marks FIRST ( two )", "Syntax error! 3\n", "wants a number of rows next"},
        {"Marks FIRST 2", "Syntax error! 3\n", "FIRST wants ( next"},
    };
    for (const auto& c : cases) {
        const std::string line = "QUERY " + std::string(c.query) + " ;";
        EXPECT_EQ(answer(line), c.message) << line;
        const std::string explained = answer(line, true);
        ASSERT_EQ(explained.substr(0, std::string(c.message).size()), c.message) << line;
        const std::string hint = explained.substr(std::string(c.message).size());
        EXPECT_EQ(hint.substr(0, 8), "  hint: ") << line;
        EXPECT_NE(hint.find(c.hint), std::string::npos) << line << "\n" << hint;
        EXPECT_EQ(hint.find('\n'), hint.size() - 1) << line << ": one hint line";
    }
}

TEST_F(Shaping, NamedQueriesStandWhereATableStands) {
    EXPECT_EQ(answer("LET second = Marks WHERE ( year 2 = ) ;"), "");
    EXPECT_EQ(answer("LET names = second COLUMNS ( name ) DISTINCT ;"), "");
    EXPECT_EQ(answer("QUERY names ORDER ( name DESC ) ;"), " name\n------\n Cy\n Ada\n(2 rows)\n");
    // Evaluated where used: a row added since shows; replacing the name
    // changes what uses it.
    answer("INSERT INTO Marks VALUES FROM ( \"Gus\" , 2 , 1 ) ;");
    EXPECT_EQ(answer("QUERY names ;"), " name\n------\n Ada\n Cy\n Gus\n(3 rows)\n");
    EXPECT_EQ(answer("LET second = Marks WHERE ( year 1 = ) ;"), "");
    EXPECT_EQ(answer("QUERY names ;"), " name\n------\n Bob\n Di\n(2 rows)\n");
    // Refused: a table's name, a query that fails, one that uses itself; the
    // earlier query of the name is kept.
    EXPECT_EQ(answer("LET Marks = Nums ;"), "FAILURE TO NAME: a table has this name.\n");
    EXPECT_EQ(answer("LET second = Marks ORDER ( nope ) ;"),
              "Failure to return: the requested attribute does not exist.\n");
    EXPECT_EQ(answer("LET second = names ;"),
              "FAILURE TO QUERY: named queries nest more than 100 deep.\n");
    EXPECT_EQ(answer("LET x = Marks INTO T ;"), "Syntax error! 5\n");
    EXPECT_EQ(answer("LET = Marks ;"), "Syntax error! 1\n");
    EXPECT_EQ(answer("LET AS = Marks ;"), "Syntax error! 1\n");
    EXPECT_EQ(answer("LET y Marks ;"), "Syntax error! 2\n");
    EXPECT_EQ(answer("QUERY names ;"), " name\n------\n Bob\n Di\n(2 rows)\n");
    // A table of the name takes it, with a note at a terminal.
    const std::string created = answer("CREATE TABLE names ( n INTEGER ) ;", true);
    EXPECT_NE(created.find("  hint: names named a query (LET); the new table takes the name"),
              std::string::npos)
        << created;
    EXPECT_EQ(answer("QUERY names ;"), " n\n---\n(0 rows)\n");
    // LET name ; forgets; a table closed under a named query refuses it.
    answer("LET gone = Nums ;");
    answer("LET gone ;");
    EXPECT_EQ(answer("QUERY gone ;"),
              "FAILURE TO FIND: could not locate a Relation with this name.\n");
    answer("LET nums = Nums ;");
    answer("CLOSE Nums ;");
    EXPECT_EQ(answer("QUERY nums ;"),
              "FAILURE TO FIND: could not locate a Relation with this name.\n");
    // No LET is kept in the log, and a script has none.
    for (const std::string& line : loggedLines(engine)) {
        EXPECT_FALSE(line.starts_with("LET")) << line;
    }
    std::ostringstream out;
    Session script(out, files, false);
    runLine("LET z = Marks ;", engine, script);
    EXPECT_EQ(out.str(), "TokenList: LET  z  =  Marks  ;  \n");
    EXPECT_EQ(engine.findNamedQuery("z"), nullptr);
}

TEST_F(Shaping, AFileOfNamedQueriesOpenedAtATerminal) {
    std::ofstream("steps.txt") << "LET good = Marks WHERE ( score 10 = ) ;\n"
                                  "LET years = good GROUP ( year , COUNT ( * ) AS n ) ;\n"
                                  "QUERY years ;\n";
    const std::string shown = answer("OPEN steps ;");
    EXPECT_NE(shown.find(" year | n\n------+---\n    2 | 3\n(1 row)\n"), std::string::npos)
        << shown;
    EXPECT_NE(engine.findNamedQuery("years"), nullptr);
}

TEST_F(Shaping, AGroupKeptByIntoIsRebuiltByAScriptsOpen) {
    EXPECT_EQ(answer("QUERY ( Marks WHERE ( year 2 = ) UNION Marks WHERE ( year 1 = ) ) GROUP ( "
                     "year , COUNT ( * ) , AVG ( score ) AS mean , MIN ( name ) ) INTO Years ;"),
              " year | count | mean  | min_name\n------+-------+-------+----------\n"
              "    2 |     3 | 10.00 | Ada\n    1 |     2 |  2.00 | Bob\n(2 rows)\n");
    // An INTEGER column's empty cell cannot be written unquoted; a mean's,
    // quoted, can.
    EXPECT_EQ(answer("QUERY Empty GROUP ( MIN ( n ) ) INTO Never ;"),
              "FAILURE TO CREATE: a save file could not rebuild this table.\n");
    answer("QUERY Empty GROUP ( AVG ( n ) ) INTO NoMean ;");
    const std::string kept = dump(*engine.findTable("Years")) + dump(*engine.findTable("NoMean"));
    answer("SAVE years ;");

    SystemFiles otherFiles;
    DBEngine script(otherFiles);
    std::ostringstream out;
    Session replay(out, otherFiles, false);
    runLine("OPEN years ;", script, replay);
    ASSERT_NE(script.findTable("Years"), nullptr) << out.str();
    EXPECT_EQ(dump(*script.findTable("Years")) + dump(*script.findTable("NoMean")), kept);
    EXPECT_EQ(script.findTable("Years")->viewAttributes().at(2).getTypeLabel(), "DECIMAL");
    EXPECT_EQ(script.findTable("Never"), nullptr);
}

TEST(SqlHabits, GetTheSuffixesThatShapeTheAnswer) {
    const struct {
        const char* sql;
        const char* query;
    } cases[] = {
        {"SELECT DISTINCT kind FROM Pets ;", "QUERY Pets COLUMNS ( kind ) DISTINCT ;"},
        {"SELECT name FROM Pets ORDER BY age DESC , name ;",
         "QUERY Pets ORDER ( age DESC , name ) COLUMNS ( name ) ;"},
        {"SELECT * FROM Pets WHERE kind = 'dog' ORDER BY age LIMIT 3 ;",
         "QUERY Pets WHERE ( kind \"dog\" = ) ORDER ( age ) FIRST ( 3 ) ;"},
        {"SELECT year , COUNT(*) FROM s GROUP BY year ;", "QUERY s GROUP ( year , COUNT ( * ) ) ;"},
        {"select kind, avg(age) as mean from Pets group by kind order by mean desc ;",
         "QUERY Pets GROUP ( kind , AVG ( age ) AS mean ) ORDER ( mean DESC ) ;"},
        {"SELECT COUNT(*) FROM Pets GROUP BY kind ORDER BY COUNT(*) ;",
         "QUERY Pets GROUP ( kind , COUNT ( * ) ) ORDER ( count ) ;"},
        {"SELECT DISTINCT kind FROM Pets ORDER BY kind ;",
         "QUERY Pets COLUMNS ( kind ) DISTINCT ORDER ( kind ) ;"},
        // What a query cannot say gets the form.
        {"SELECT MEDIAN(age) FROM Pets ;", "QUERY table WHERE"},
        {"SELECT * FROM Pets LIMIT all ;", "QUERY table WHERE"},
        {"SELECT * FROM Pets ORDER age ;", "QUERY table WHERE"},
    };
    for (const auto& c : cases) {
        const std::string hint = sqlHabitHint(splitTokens(c.sql));
        EXPECT_NE(hint.find(std::string("a query is written ") + c.query), std::string::npos)
            << c.sql << "\n"
            << hint;
    }
}

}  // namespace
