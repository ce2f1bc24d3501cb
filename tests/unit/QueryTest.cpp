// QUERY at a terminal: a table of queries and what they print (their rows,
// or the message that refuses them), covering the grammar's precedence,
// every operation and every refusal; the hint that follows each refusal;
// INTO through SAVE and a script's OPEN; a stop and a product too large.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "CaptureOutput.h"
#include "SmallMachine.h"
#include "TestEngine.h"
#include "TestTables.h"
#include "TypedLine.h"
#include "engine/DBEngine.h"
#include "hints/Hints.h"
#include "io/FileSystem.h"
#include "io/StopRequest.h"
#include "shell/Startup.h"
#include "statements/Dispatcher.h"
#include "statements/Session.h"

namespace {

// The catalog every case runs on: the start-up tables and
//   Pets ( name VARCHAR(10) , kind VARCHAR(8) , age INTEGER ): Rex dog 3,
//     Tom cat 12, Fido dog 5;
//   Birds, of Pets' columns: Tweety bird 1, Rex dog 3;
//   Kinds ( kind VARCHAR(8) , legs INTEGER ): dog 4, cat 4, bird 2.
class Query : public testing::Test {
  protected:
    // GoogleTest builds a fresh fixture for each TEST_F, so a case may create tables, change rows
    // or leave a stop pending without touching the next one.
    Query() {
        addStartupTables(engine);
        // The lines below run as a script's, and the log takes them in: 3 CREATE and 8 INSERT
        // lines make the 11 that later cases compare against. Adding a line here means changing
        // those counts, while the start-up tables add nothing to the log.
        Session script(discarded, files, false);
        // A table's CREATE comes before its INSERTs, and the order of the INSERTs is the order in
        // which the expected outputs list the rows.
        for (const char* line : {
                 "CREATE TABLE Pets ( name VARCHAR(10) , kind VARCHAR(8) , age INTEGER ) ;",
                 "INSERT INTO Pets VALUES FROM ( \"Rex\" , \"dog\" , 3 ) ;",
                 "INSERT INTO Pets VALUES FROM ( \"Tom\" , \"cat\" , 12 ) ;",
                 "INSERT INTO Pets VALUES FROM ( \"Fido\" , \"dog\" , 5 ) ;",
                 "CREATE TABLE Birds ( name VARCHAR(10) , kind VARCHAR(8) , age INTEGER ) ;",
                 "INSERT INTO Birds VALUES FROM ( \"Tweety\" , \"bird\" , 1 ) ;",
                 "INSERT INTO Birds VALUES FROM ( \"Rex\" , \"dog\" , 3 ) ;",
                 "CREATE TABLE Kinds ( kind VARCHAR(8) , legs INTEGER ) ;",
                 "INSERT INTO Kinds VALUES FROM ( \"dog\" , 4 ) ;",
                 "INSERT INTO Kinds VALUES FROM ( \"cat\" , 4 ) ;",
                 "INSERT INTO Kinds VALUES FROM ( \"bird\" , 2 ) ;",
             }) {
            runLine(line, engine, script);
        }
    }

    //! What `line` prints after its echo and announcement, typed by a person
    //! (a terminal only when `explains`, with hints).
    std::string answer(const std::string& line, bool explains = false) {
        // The line's outcome lands in last, replacing the one before, so a case has to look at
        // last before it calls answer again.
        return typedAnswer(line, engine, files, stop, last, explains);
    }

    // Members are built in this order and destroyed in reverse, so the directory is there before
    // the engine and outlives it. The cases read and write their files by bare name, as in
    // replayed.txt.
    ScratchDirectory scratch;
    // Takes what the set-up lines print, which no case looks at.
    std::ostringstream discarded;
    // Has to stand above engine, whose initializer uses it.
    SystemFiles files;
    DBEngine engine{files};
    // Handed to each typed line. A case that requests a stop clears it again before it types a
    // line that should run.
    StopRequest stop;
    // Tells apart what printed text alone cannot: whether the line was interrupted, whether it
    // failed, and whether the session goes on.
    Outcome last = Outcome::goOn();
};

// Fits a result whose values are no wider than the headings: Fido fills the 4 characters of name.
// A result holding Tweety widens that column to 6, so the cases with that row spell out their own
// header.
const std::string petsHeader =
    " name | kind | age\n"
    "------+------+-----\n";

// The two MINUS cases pin the grouping. Left to right, Pets MINUS Birds leaves Tom and Fido, and
// UNION Birds then appends Tweety and Rex, 4 rows with Rex last. With parentheses, Birds UNION
// Birds is still Tweety and Rex, and taking them from Pets leaves 2 rows.
TEST_F(Query, ExpressionsAndTheirRows) {
    // The legs cases count duplicates. Pets TIMES Kinds gives 3 x 3 = 9 rows whose legs are 4, 4,
    // 2 three times over; MINUS the single 2 removes all three of them and leaves six 4s. With
    // Kinds on the left of UNION, its own 4, 4, 2 stay as they are and the 9 rows on the right add
    // nothing new.
    const struct {
        // Without the leading QUERY and the closing semicolon, which the loop adds.
        const char* query;
        // A std::string, since many entries are joined onto petsHeader at run time; a pointer into
        // such a temporary would dangle once the table is built.
        std::string rows;
    } cases[] = {
        {"Pets",
         petsHeader + " Rex  | dog  |   3\n Tom  | cat  |  12\n Fido | dog  |   5\n(3 rows)\n"},
        // WHERE: the first column of the name; a quoted value without its quotes.
        {"Pets WHERE ( kind \"dog\" = )",
         petsHeader + " Rex  | dog  |   3\n Fido | dog  |   5\n(2 rows)\n"},
        {"Pets WHERE ( age 12 = )", petsHeader + " Tom  | cat  |  12\n(1 row)\n"},
        {"Pets WHERE ( kind \"Dog\" = )", petsHeader + "(0 rows)\n"},
        {"( Pets TIMES Kinds ) WHERE ( Pets.kind \"cat\" = ) COLUMNS ( name , legs )",
         " name | legs\n------+------\n Tom  |    4\n Tom  |    4\n Tom  |    2\n(3 rows)\n"},
        // Suffixes bind to the term on their left, tighter than the binary words.
        {"Pets UNION Birds WHERE ( kind \"bird\" = )",
         " name   | kind | age\n--------+------+-----\n Rex    | dog  |   3\n Tom    | cat  |  12\n"
         " Fido   | dog  |   5\n Tweety | bird |   1\n(4 rows)\n"},
        {"( Pets UNION Birds ) WHERE ( kind \"bird\" = )",
         " name   | kind | age\n--------+------+-----\n Tweety | bird |   1\n(1 row)\n"},
        // Binary words left to right.
        {"Pets MINUS Birds UNION Birds",
         " name   | kind | age\n--------+------+-----\n Tom    | cat  |  12\n Fido   | dog  |   5\n"
         " Tweety | bird |   1\n Rex    | dog  |   3\n(4 rows)\n"},
        {"Pets MINUS ( Birds UNION Birds )",
         petsHeader + " Tom  | cat  |  12\n Fido | dog  |   5\n(2 rows)\n"},
        // MINUS keeps a row as often as it occurs; UNION adds a new one once.
        {"( Pets TIMES Kinds ) COLUMNS ( legs ) MINUS Kinds COLUMNS ( legs ) WHERE ( legs 2 = )",
         " legs\n------\n    4\n    4\n    4\n    4\n    4\n    4\n(6 rows)\n"},
        {"Kinds COLUMNS ( legs ) UNION ( Pets TIMES Kinds ) COLUMNS ( legs )",
         " legs\n------\n    4\n    4\n    2\n(3 rows)\n"},
        // COLUMNS in request order, each time; every column of a name.
        {"Kinds COLUMNS ( legs kind legs )",
         " legs | kind | legs\n------+------+------\n    4 | dog  |    4\n    4 | cat  |    4\n"
         "    2 | bird |    2\n(3 rows)\n"},
        {"( Kinds AS a TIMES Kinds AS b ) WHERE ( a.kind \"cat\" = ) COLUMNS ( kind )",
         " kind | kind\n------+------\n cat  | dog\n cat  | cat\n cat  | bird\n(3 rows)\n"},
        // RENAME: the name at each position, swaps too.
        {"Kinds RENAME ( legs , kind ) WHERE ( kind 2 = )",
         " legs | kind\n------+------\n bird |    2\n(1 row)\n"},
        {"( Kinds TIMES Kinds ) RENAME ( a b c d ) WHERE ( c \"cat\" = ) COLUMNS ( a c )",
         " a    | c\n------+-----\n dog  | cat\n cat  | cat\n bird | cat\n(3 rows)\n"},
        {"Food COLUMNS ( Breakfast ) WHERE ( Breakfast \"Waffles\" = )",
         " Breakfast\n-----------\n Waffles\n(1 row)\n"},
    };
    // Asked without hints, so the comparison is with the rows and their count alone, to the last
    // character.
    for (const auto& c : cases) {
        EXPECT_EQ(answer("QUERY " + std::string(c.query) + " ;"), c.rows) << c.query;
        // A result that prints correctly must also leave no failure behind in the outcome.
        EXPECT_TRUE(last.goesOn() && last.failure() == nullptr) << c.query;
    }
    // Pets, Birds and Kinds, and the two start-up tables.
    EXPECT_EQ(engine.getRelations().size(), 5u);  // nothing made without INTO
    EXPECT_EQ(loggedLines(engine).size(), 11u);   // nor logged
}

// The number in a syntax message depends on what the grammar was waiting for: 1 for a table or a
// new name, 2 for a parenthesis out of place, 3 inside a list or condition, 4 for the comparison
// sign, 5 for a word that cannot continue the query. A new refusal should keep to the same
// numbering.
TEST_F(Query, EveryRefusalPrintsItsMessageAndAHint) {
    const struct {
        const char* query;
        // Compared whole, line feed included, because the length of this text also marks where the
        // hint starts in the explained answer.
        const char* message;
        // A fragment that has to occur somewhere in the hint. Entries that end in a line feed also
        // pin the end of the hint, so that nothing may follow the mended line or the suggestion.
        const char* hint;
    } cases[] = {
        {"", "Syntax error! 1\n", "QUERY wants a table name or ( next, found \";\""},
        {"Pets UNION", "Syntax error! 1\n", "UNION wants a table name or ( next"},
        {"UNION", "Syntax error! 1\n", "found \"UNION\""},
        {"Pets INTO", "Syntax error! 1\n", "wants the new table's name next"},
        {"( Pets UNION Birds", "Syntax error! 2\n", "Birds wants ) next, found \";\""},
        {"( Pets INTO X )", "Syntax error! 2\n", "wants ) next, found \"INTO\""},
        {"Pets )", "Syntax error! 2\n", "the ) after \"QUERY Pets\" closes no ("},
        {"Pets WHERE kind", "Syntax error! 3\n", "WHERE wants ( next, found \"kind\""},
        {"Pets WHERE ( kind \"dog\" )", "Syntax error! 4\n",
         "op one of = != <> < <= > >=, as in ( kind \"dog\" = ), found \")\""},
        {"Pets COLUMNS ( )", "Syntax error! 3\n", "wants a column name next"},
        {"Pets COLUMNS ( name , , age )", "Syntax error! 3\n", "found \",\""},
        {"Pets COLUMNS ( name", "Syntax error! 3\n", "wants a name, , or ) next"},
        {"Pets WHERE ( age 3 =< )", "Syntax error! 4\n", "as in ( age 3 = ), found \"=<\""},
        {"Pets Birds", "Syntax error! 5\n",
         "wants UNION, MINUS, INTERSECT, TIMES, JOIN, WHERE, COLUMNS, RENAME, DISTINCT, ORDER, "
         "FIRST, GROUP, INTO or ; next, found \"Birds\""},
        {"( Pets Birds )", "Syntax error! 5\n", "GROUP or ) next"},
        {"Pets INTO X Y", "Syntax error! 5\n", "wants ; next, found \"Y\""},
        {"Pets UNION Brids", "FAILURE TO FIND: could not locate a Relation with this name.\n",
         "did you mean Birds?"},
        {"Pets WHERE ( nme \"Rex\" = )",
         "Failure to return: the requested attribute does not exist.\n",
         "no column is named \"nme\": did you mean name?"},
        {"Pets COLUMNS ( name , colour )",
         "Failure to return: the requested attribute does not exist.\n",
         "the columns there are name, kind, age"},
        {"Pets RENAME ( a , b )", "FAILURE TO RENAME: number of attributes do not match.\n",
         "RENAME gives each of the 3 columns (name, kind, age) a new name, in order; found 2"},
        {"Pets UNION Kinds", "Failure to union: the relations are not union-compatible.\n",
         "the left has name, kind, age, the right kind, legs"},
        {"Pets MINUS Kinds", "Failure to diff: the relations are not union-compatible.\n",
         "MINUS wants the same column names"},
        {"Pets WHERE ( kind = dog )",
         "Failure to return: the requested attribute does not exist.\n",
         "the columns there are name, kind, age; a text value is quoted, as in \"dog\""},
        {"Pets WHERE ( age > 1 AND nme = \"Rex\" )",
         "Failure to return: the requested attribute does not exist.\n", "did you mean name?"},
        {"Pets JOIN Kinds ON ( kind = \"dog\" )",
         "FAILURE TO QUERY: the column name is ambiguous.\n",
         "more than one column answers to \"kind\": name one of Pets.kind, Kinds.kind"},
        {"( Kinds TIMES Kinds ) WHERE ( legs > 2 )",
         "FAILURE TO QUERY: the column name is ambiguous.\n",
         "name one of Kinds.legs, Kinds.legs; a table taken twice is told apart with AS"},
        {"Kinds RENAME ( a , a ) WHERE ( a = 4 )",
         "FAILURE TO QUERY: the column name is ambiguous.\n",
         "name one of Kinds.a, Kinds.a; a table taken twice is told apart with AS, as in T AS T1 "
         "TIMES T AS T2, and a RENAME gives one table's columns names of their own"},
        {"Pets INTERSECT Kinds", "Failure to intersect: the relations are not union-compatible.\n",
         "INTERSECT wants the same column names"},
        {"Pets WHERE ( age > 1 OR )", "Syntax error! 3\n",
         "wants a column, a quoted value, a number, NOT or ( next, found \")\""},
        {"Pets WHERE ( ( age > 1 )", "Syntax error! 3\n", "wants AND, OR or ) next"},
        {"Pets INTO Birds", "FAILURE TO CREATE: a Relation with this name exists already.\n",
         "CLOSE Birds ; drops it"},
        // A start-up column's type text, VARCHAR(20), would come back as
        // VARCHAR of length 20.
        {"Food COLUMNS ( Breakfast ) INTO F",
         "FAILURE TO CREATE: a save file could not rebuild this table.\n", "keeps a type only"},
        // A query's tokens glued together or its words in lower case: the query
        // mended whole, and what it would meet next.
        {"Pets WHERE(age 3 = )", "Syntax error! 5\n",
         "tokens run together: \"WHERE(age\" wants a blank before (; the line mended: \"QUERY "
         "Pets WHERE ( age 3 = ) ;\"\n"},
        {"(Pets RENAME ( a b c ) )", "Syntax error! 2\n",
         "tokens run together: \"(Pets\" wants a blank after (; the line mended: \"QUERY ( Pets "
         "RENAME ( a b c ) ) ;\"\n"},
        {"Pets where ( age 3 = ) union Birds", "Syntax error! 5\n",
         "query words are upper case; the line mended: \"QUERY Pets WHERE ( age 3 = ) UNION Birds "
         ";\"\n"},
        {"Pets columns ( nme )", "Syntax error! 5\n",
         "query words are upper case; the line mended: \"QUERY Pets COLUMNS ( nme ) ;\"; then: no "
         "column is named \"nme\": did you mean name?\n"},
        // A value cannot hold a blank: the tokenizer splits it.
        {"Pets WHERE ( name \"Grace Hopper\" = )", "Syntax error! 4\n",
         "a quoted value cannot hold a blank"},
        // The nearest name by what a person means: the letters in order.
        {"Kinds RENAME ( id year ) COLUMNS ( yr )",
         "Failure to return: the requested attribute does not exist.\n",
         "no column is named \"yr\": did you mean year?"},
    };
    // Each query is typed twice, first without hints and then with them. The second answer can
    // match only if the first refusal left no trace, such as a table made by INTO.
    for (const auto& c : cases) {
        const std::string line = "QUERY " + std::string(c.query) + " ;";
        // Equality shows that without hints the message stands alone.
        EXPECT_EQ(answer(line), c.message) << line;
        const std::string explained = answer(line, true);
        // Stops the case here if the message is not at the front: substr below throws when its
        // start lies past the end of a shorter text.
        ASSERT_EQ(explained.substr(0, std::string(c.message).size()), c.message) << line;
        const std::string hint = explained.substr(std::string(c.message).size());
        EXPECT_EQ(hint.substr(0, hintPrefix.size()), hintPrefix) << line;
        // Prints the whole hint on failure, as the fragment alone would not show what was said
        // instead.
        EXPECT_NE(hint.find(c.hint), std::string::npos) << line << "\n" << hint;
        // The first line feed must be the last character. An empty hint would give npos on both
        // sides and pass, so this check leans on the search above, which an empty hint fails.
        EXPECT_EQ(hint.find('\n'), hint.size() - 1) << line << ": one hint line";
    }
    // After all the refusals, each met twice, the catalog and the log are as the fixture left
    // them.
    EXPECT_EQ(engine.getRelations().size(), 5u);
    EXPECT_EQ(loggedLines(engine).size(), 11u);
}

// Tries the limit from both sides, 100 pairs accepted and 101 refused, and then inputs long enough
// to exhaust the stack if a parenthesis or a binary word cost a level of recursion without bound.
TEST_F(Query, NestingIsBoundedWithAMessage) {
    std::string deep = "QUERY ";
    for (size_t i = 0; i < 100; ++i) {
        deep += "( ";
    }
    // The parentheses of the COLUMNS list do not count towards the limit: they stand inside 100
    // others here and the query still runs.
    deep += "Kinds COLUMNS ( legs )";
    for (size_t i = 0; i < 100; ++i) {
        deep += " )";
    }
    EXPECT_EQ(answer(deep + " ;"), " legs\n------\n    4\n    4\n    2\n(3 rows)\n");
    // Dropping the 6 characters of "QUERY " leaves the bare expression, and one more pair around
    // it makes 101.
    const std::string tooDeep = "( " + deep.substr(6) + " )";
    EXPECT_EQ(answer("QUERY " + tooDeep + " ;"),
              "FAILURE TO QUERY: parentheses nest more than 100 deep.\n");
    // Far deeper still, and a long chain of binary words, nothing overflows.
    std::string line = "QUERY ";
    // None of these is ever closed, yet the answer is about depth and not about a missing
    // parenthesis: the limit is met on the way in, long before the end of the line.
    for (size_t i = 0; i < 200000; ++i) {
        line += "( ";
    }
    EXPECT_EQ(answer(line + "Pets ;"), "FAILURE TO QUERY: parentheses nest more than 100 deep.\n");
    line = "QUERY Kinds";
    // A chain adds no nesting, so the limit on parentheses does not apply. Each further UNION
    // finds its three rows present already, and the result stays at 3 rows.
    for (size_t i = 0; i < 200000; ++i) {
        line += " UNION Kinds";
    }
    EXPECT_EQ(answer(line + " ;"),
              " kind | legs\n------+------\n dog  |    4\n cat  |    4\n bird |    2\n(3 rows)\n");
}

TEST_F(Query, IntoKeepsATableThatASaveFileRebuildsInAScript) {
    // INTO prints the same rows as a plain query and keeps the table besides, under the column
    // names that RENAME gave.
    EXPECT_EQ(
        answer("QUERY Pets WHERE ( kind \"dog\" = ) RENAME ( n , k , years ) INTO Dogs ;"),
        " n    | k   | years\n------+-----+-------\n Rex  | dog |     3\n Fido | dog |     5\n"
        "(2 rows)\n");
    // A result without rows still becomes a table, so its columns have to survive the save with no
    // INSERT to go with them.
    EXPECT_EQ(answer("QUERY Pets WHERE ( kind \"fish\" = ) INTO NoFish ;"),
              petsHeader + "(0 rows)\n");
    // A plain query between the two changes, which must not turn up among the replayed lines
    // checked at the end.
    answer("QUERY Dogs ;");
    // A change made after INTO: the replay has to build Dogs with Rex and Fido first and then add
    // Rover, or the dumps differ.
    answer("INSERT INTO Dogs VALUES FROM ( \"Rover\" , \"dog\" , 7 ) ;");
    // Taken before SAVE, from the live tables, as the measure for the rebuilt ones.
    const std::string expected =
        dump(*engine.findTable("Dogs")) + dump(*engine.findTable("NoFish"));
    answer("SAVE kept ;");

    // A second engine without start-up tables or set-up lines, so what it holds can come only from
    // the saved file.
    SystemFiles otherFiles;
    DBEngine script(otherFiles);
    std::ostringstream out;
    Session replay(out, otherFiles, false);
    runLine("OPEN kept ;", script, replay);
    // The comparison below dereferences this pointer, so a replay that made no Dogs ends the case
    // here and shows what it printed.
    ASSERT_NE(script.findTable("Dogs"), nullptr) << out.str();
    EXPECT_EQ(dump(*script.findTable("Dogs")) + dump(*script.findTable("NoFish")), expected);
    // The lines the log holds for them are a script's, with no QUERY among them.
    for (const std::string& line : loggedLines(script)) {
        EXPECT_FALSE(line.starts_with("QUERY")) << line;
    }
}

TEST_F(Query, AStopOrAProductTooLargeKeepsNothing) {
    // Requested before the line is typed, so the query meets the stop already set. It prints
    // nothing, neither rows nor a message, and the outcome alone tells of the interruption.
    stop.request();
    EXPECT_EQ(answer("QUERY Pets INTO Kept ;"), "");
    EXPECT_TRUE(last.wasInterrupted());
    // The product below should be refused for its size, so the stop must be gone by then.
    stop.clear();
    EXPECT_EQ(engine.findTable("Kept"), nullptr);

    // 50,000 rows each: a product of more rows than a table can hold.
    Relation wide = makeTable("Wide", {"w"});
    // Wide TIMES Wide would come to 50,000 x 50,000 = 2,500,000,000 rows. The refusal has to come
    // without building them, or the case would run out of time or memory itself.
    for (int i = 0; i < 50000; ++i) {
        wide.insertTuple({"x"});
    }
    // Put into the catalog directly and not by a typed line, so the log does not grow and the
    // count of 11 below still holds.
    engine.createTable(std::move(wide));
    EXPECT_EQ(answer("QUERY Wide TIMES Wide INTO Huge ;"),
              "ERROR! out of memory, the statement changed nothing\n");
    EXPECT_EQ(engine.findTable("Huge"), nullptr);
    // Covers both queries above: neither the stopped INTO nor the refused one is logged.
    EXPECT_EQ(loggedLines(engine).size(), 11u);
}

TEST_F(Query, AResultPastTheMemoryCeilingIsRefusedAndLeavesNothing) {
    // 4,000 rows of a kilobyte, times 9: 36 MiB, on a machine that can give
    // 16 MiB more.
    Relation big = makeTable("Big", {"b"});
    // One column of 1,000 characters per row, 4,000,000 in all. The product below pairs each row
    // with the 3 x 3 = 9 rows of Kinds TIMES Pets, 36,000 rows with 36,000,000 characters, more
    // than twice the 16,777,216 bytes of room.
    for (int i = 0; i < 4000; ++i) {
        big.insertTuple({std::string(1000, static_cast<char>('a' + i % 26))});
    }
    engine.createTable(std::move(big));
    // Kept to show that a refusal halfway through the product leaves its operand as it was.
    const std::string before = dump(*engine.findTable("Big"));
    constexpr uint64_t mib = uint64_t{1} << 20;
    SmallMachine machine(256 * mib + 16 * mib);
    MemoryCeiling ceiling(machine);
    {
        // The inner block limits the ceiling to this one query; the dumps and the query after it
        // run without it.
        const CeilingInUse use(ceiling);
        EXPECT_EQ(answer("QUERY Big TIMES ( Kinds TIMES Pets ) INTO Huge ;"),
                  "ERROR! out of memory, the statement changed nothing\n");
    }
    // Running out of memory refuses the statement but does not end the session.
    EXPECT_TRUE(last.goesOn());
    EXPECT_EQ(engine.findTable("Huge"), nullptr);
    EXPECT_EQ(dump(*engine.findTable("Big")), before);
    EXPECT_EQ(loggedLines(engine).size(), 11u);
    // A small query still gets its rows, so the engine stays usable after the refusal.
    EXPECT_EQ(answer("QUERY Kinds WHERE ( legs 2 = ) ;"),
              " kind | legs\n------+------\n bird |    2\n(1 row)\n");
}

// These queries succeed, and their hint comes after the rows as a note. In the first, COLUMNS
// binds to Kinds alone and leaves it the one column kind, which is what the join then uses; Pets
// and Food share no column, so their join is the product.
TEST_F(Query, NotesFollowTheRowsAtATerminal) {
    const struct {
        const char* query;
        const char* hint;
    } cases[] = {
        {"Pets JOIN Kinds COLUMNS ( kind )", "  hint: joined on kind\n"},
        {"Pets JOIN Food", "  hint: no shared column: the product\n"},
        {"Pets WHERE ( age = \"3\" )",
         "  hint: \"3\" is quoted, so it compares as text with age, a numeric column; unquoted, "
         "it compares as a number\n"},
        {"Pets TIMES Kinds WHERE ( kind = \"dog\" )",
         "  hint: WHERE applied to Kinds alone, the term on its left; ( Pets TIMES Kinds ) WHERE "
         "( ... ) applies it to the whole\n"},
    };
    for (const auto& c : cases) {
        const std::string line = "QUERY " + std::string(c.query) + " ;";
        const std::string text = answer(line, true);
        // Without this the subtraction below would wrap for a text shorter than the hint, and
        // substr would throw.
        ASSERT_GE(text.size(), std::string(c.hint).size()) << line;
        // Compares the tail, so the note must be the last thing printed, whatever the rows above
        // it are.
        EXPECT_EQ(text.substr(text.size() - std::string(c.hint).size()), c.hint) << text;
        EXPECT_EQ(answer(line).find("hint"), std::string::npos) << "only at a terminal";
    }
}

// Of the 9 pairs of P and K, the condition keeps the 3 whose kinds agree, and the tree shows TIMES
// and WHERE as one hash join. The JOIN on the right gives the same 3 rows, so UNION stays at 3.
// Its sides are called P and Pets, K and Kinds, yet they unite, so the column names are matched
// without the table's name, and the left side's names are shown.
TEST_F(Query, ExplainShowsTheOperationsAsATree) {
    std::ostringstream out;
    Session session(out, files, true, true);
    runLine(
        "EXPLAIN ( Pets AS P TIMES Kinds AS K ) WHERE ( P.kind = K.kind ) COLUMNS ( name P.kind "
        "age legs ) UNION ( Pets JOIN Kinds ) ;",
        engine, session);
    // Holds whatever the session prints before the announcement too, so the comparison starts just
    // after it.
    const std::string text = out.str();
    const std::string announced = "Command: EXPLAIN\n";
    // If the announcement were missing, adding its length to npos would wrap to a small offset and
    // the comparison would fail in a misleading way.
    ASSERT_NE(text.find(announced), std::string::npos) << text;
    // Runs to the end of the text, so the join's hint closes the output and nothing follows it.
    EXPECT_EQ(
        text.substr(text.find(announced) + announced.size()),
        "UNION: 3 rows; P.name, P.kind, P.age, K.legs\n"
        "  COLUMNS: 3 rows; P.name, P.kind, P.age, K.legs\n"
        "    TIMES, WHERE (hash join on P.kind = K.kind, built on the right): 3 rows; P.name, "
        "P.kind, P.age, K.kind, K.legs\n"
        "      AS P: 3 rows; P.name, P.kind, P.age\n"
        "        Pets: 3 rows; Pets.name, Pets.kind, Pets.age\n"
        "      AS K: 3 rows; K.kind, K.legs\n"
        "        Kinds: 3 rows; Kinds.kind, Kinds.legs\n"
        "  JOIN (hash join on kind, built on the right): 3 rows; Pets.name, Pets.kind, "
        "Pets.age, Kinds.legs\n"
        "    Pets: 3 rows; Pets.name, Pets.kind, Pets.age\n"
        "    Kinds: 3 rows; Kinds.kind, Kinds.legs\n"
        "  hint: joined on kind\n");
    EXPECT_EQ(engine.viewCommands().size(), 11u);  // never logged
}

TEST_F(Query, IntoFromAnOpenedFileMakesNoTableAndTheRestRuns) {
    {
        // The block closes the stream, which flushes both lines to disk before OPEN reads them.
        std::ofstream file("replayed.txt");
        // The first line is refused and the second is not: 2 legs are fewer than 3, so bird is the
        // row that proves the replay went on.
        file << "QUERY Pets INTO Kept ;\nQUERY Kinds WHERE ( legs < 3 ) ;\n";
    }
    std::ostringstream out;
    // The same flags as in the EXPLAIN case, with hints shown. INTO is refused all the same,
    // because the line comes from a file and not from the keyboard.
    Session session(out, files, true, true);
    runLine("OPEN replayed ;", engine, session);
    const std::string text = out.str();
    EXPECT_NE(text.find("FAILURE TO QUERY: INTO in a replayed file makes no table.\n"
                        "  hint: replayed.txt:1: INTO runs when typed"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" kind | legs\n------+------\n bird |    2\n(1 row)\n"), std::string::npos)
        << text;
    EXPECT_EQ(engine.findTable("Kept"), nullptr);
    // The file's lines are logged as a script logs them, and a save rebuilds no Kept.
    runLine("SAVE again ;", engine, session);
    std::ifstream saved("again.txt");
    // Reads the whole file, blanks and line feeds included. The extra parentheses keep the
    // compiler from taking this for a function declaration.
    const std::string lines((std::istreambuf_iterator<char>(saved)),
                            std::istreambuf_iterator<char>());
    // The name may not occur anywhere, so the save leaves out the refused line itself as well as
    // any table made from it.
    EXPECT_EQ(lines.find("Kept"), std::string::npos) << lines;
}

// In a script the word has no meaning of its own: the line prints its tokens, with two blanks
// after each, and no rows. It is logged as it stands, while a QUERY typed by a person is not.
TEST_F(Query, AScriptHasNoQuery) {
    std::ostringstream out;
    Session script(out, files, false);
    runLine("QUERY Pets ;", engine, script);
    EXPECT_EQ(out.str(), "TokenList: QUERY  Pets  ;  \n");
    EXPECT_EQ(loggedLines(engine).back(), "QUERY Pets ;");
}

}  // namespace
