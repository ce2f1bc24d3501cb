// Selection, projection, renaming, union, difference and product.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TestEngine.h"
#include "TestTables.h"
#include "engine/DBEngine.h"
#include "storage/Condition.h"

namespace {

using Names = std::vector<std::string>;

// Every suite but Equality runs on an engine of its own.
using Algebra = EngineTest;
using CrossProduct = EngineTest;
using Projection = EngineTest;
using Rename = EngineTest;
using Selection = EngineTest;
using SetDiff = EngineTest;
using SetMinus = EngineTest;
using SetUnion = EngineTest;
using Stop = EngineTest;
using UnionAndDiff = EngineTest;

//! Columns with distinct type texts, key flags and declared lengths, so that a
//! result that loses any of them shows it.
Relation described(const std::string& name, const Rows& rows = {}) {
    // The three lengths differ (0, 8, 3) and the key flag is set on "id" alone, so a result that
    // mixes up two columns cannot match by chance.
    Relation table(name,
                   {Attribute("id", "INTEGER", true, 0), Attribute("name", "VARCHAR", false, 8),
                    Attribute("note", "CHAR", false, 3)});
    for (const Row& row : rows) {
        // A row gives its cells in the order id, name, note. The check reports a refused row here,
        // where it happens, and not later as a row missing from some result. It is EXPECT because
        // gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(table.insertTuple(row), TableChange::done);
    }
    return table;
}

//! The description of every column (name, type text, key flag, length), no cells.
std::string columnsOf(const Relation& table) {
    // The columns are taken into a vector of their own, so emptying them below leaves the caller's
    // table with its cells.
    std::vector<Attribute> columns = table.getAttributes();
    for (Attribute& column : columns) {
        column.clearAllValues();
    }
    // The table made here has an empty name, so two tables with different names still compare
    // equal when their columns agree.
    return dump(Relation("", columns));
}

// --- equality and selection --------------------------------------------------------

//! What equality gives, which must be a table; a missing one throws, failing the test.
Relation selected(std::string_view attributeName, std::string_view value, const Relation& table) {
    return equality(attributeName, value, table).value();
}

// The first and third rows are identical and both match, so two rows must come back. A selection
// that dropped repeats would give one.
TEST(Equality, KeepsMatchingRowsInOrderWithRepeats) {
    const Relation table = described("T", {{"a", "1", "x"}, {"b", "2", "y"}, {"a", "1", "x"}});
    const Relation result = selected("id", "a", table);
    EXPECT_EQ(result.getTableName(), "TEMP");
    EXPECT_EQ(rowsOf(result), (Rows{{"a", "1", "x"}, {"a", "1", "x"}}));
    EXPECT_EQ(columnsOf(result), columnsOf(table));

    // The test column is now the last one, so the cells of the columns before it must come from
    // the matching row as well.
    EXPECT_EQ(rowsOf(selected("note", "y", table)), (Rows{{"b", "2", "y"}}));

    // Each column is read on to the matching rows, past cells of every length.
    const Relation uneven =
        makeTable("U", {"a", "b", "c"}, {{"x", "1", ""}, {"yy", "22", "z"}, {"x", "333", "zzzz"}});
    // Rows 0 and 2 match. To reach "333" in column b the read has to pass "1" and "22", which have
    // different lengths, so a position worked out from one fixed cell length would give the wrong
    // text.
    EXPECT_EQ(rowsOf(selected("a", "x", uneven)), (Rows{{"x", "1", ""}, {"x", "333", "zzzz"}}));
    EXPECT_EQ(rowsOf(selected("c", "zzzz", uneven)), (Rows{{"x", "333", "zzzz"}}));
}

// Cells are compared as text, never as numbers: "5" and "05" are two different values even in a
// search for five.
TEST(Equality, ComparesWholeCellsExactly) {
    const Relation table = makeTable("T", {"v"}, {{"5"}, {"05"}, {"Apple"}, {"apple "}, {""}});
    struct Case {
        const char* value;
        Rows expected;
    };
    // Blanks count on both sides. "apple" finds nothing because the stored cell ends in a blank,
    // and "Apple " finds nothing because the stored cell has none. Trimming either the cell or the
    // value would break one of these cases.
    const Case cases[] = {
        {"5", {{"5"}}}, {"05", {{"05"}}}, {"Apple", {{"Apple"}}}, {"apple", {}}, {"Apple ", {}},
        {"", {{""}}},   {" 5", {}},
    };
    for (const Case& c : cases) {
        // The value is printed between quotes because some cases differ just by a blank, which
        // would not show in a failure message otherwise.
        EXPECT_EQ(rowsOf(selected("v", c.value, table)), c.expected) << '"' << c.value << '"';
    }
}

// No matching row still gives a table. This has to stay distinct from a missing column, for which
// equality gives an empty optional.
TEST(Equality, NoMatchGivesAllColumnsAndNoRows) {
    const Relation table = described("T", {{"a", "1", "x"}});
    const Relation result = selected("id", "zzz", table);
    EXPECT_EQ(result.getTableName(), "TEMP");
    EXPECT_EQ(result.columnCount(), 3);
    EXPECT_EQ(dump(result), dump(described("TEMP")));
}

TEST(Equality, MissingColumnGivesNoTable) {
    const Relation table = described("T", {{"a", "1", "x"}});
    // "ID" is here because column names are matched with their case: the table has "id", and that
    // must not be found.
    for (const char* column : {"ID", "missing", ""}) {
        EXPECT_FALSE(equality(column, "a", table).has_value()) << '"' << column << '"';
    }
    // A table without columns has no column of any name, so the answer is the same as for a wrong
    // name.
    EXPECT_FALSE(equality("any", "a", Relation("None")).has_value());
}

TEST(Equality, TestsTheFirstColumnOfThatName) {
    // The cells are crossed so that the column tested shows in the result. Testing the first k
    // gives row 0, testing the second would give row 1, and accepting a match in either would give
    // both.
    const Relation table = makeTable("T", {"k", "k"}, {{"a", "b"}, {"b", "a"}});
    EXPECT_EQ(rowsOf(selected("k", "a", table)), (Rows{{"a", "b"}}));
}

// The engine's selection is held to equality's result, table name and columns included. "none" is
// an ordinary value that no row has, so the case without matches is compared too.
TEST_F(Selection, GivesWhatEqualityGives) {
    const Relation table = described("T", {{"a", "1", "x"}, {"b", "2", "y"}, {"a", "3", "z"}});
    for (const char* value : {"a", "b", "none"}) {
        const AlgebraResult result = engine.selection("id", value, table);
        EXPECT_EQ(result.failure, AlgebraFailure::none) << value;
        EXPECT_EQ(dump(result.table), dump(selected("id", value, table))) << value;
    }
}

// Where equality gives no table at all, the engine gives a failure code together with a table
// named TEMP that has the input's columns and no rows. A caller must therefore look at the code:
// the table alone looks just like a selection that matched nothing.
TEST_F(Selection, MissingColumnIsRefusedWithAnEmptyTemp) {
    const Relation table = described("T", {{"a", "1", "x"}});
    for (const char* column : {"ID", "missing", ""}) {
        const AlgebraResult result = engine.selection(column, "a", table);
        EXPECT_EQ(result.failure, AlgebraFailure::noSuchAttribute) << '"' << column << '"';
        EXPECT_EQ(dump(result.table), dump(described("TEMP"))) << '"' << column << '"';
    }
    const AlgebraResult result = engine.selection("any", "a", Relation("None"));
    EXPECT_EQ(result.failure, AlgebraFailure::noSuchAttribute);
    // The empty TEMP takes its columns from the input, so an input without columns gives a TEMP
    // without columns.
    EXPECT_EQ(dump(result.table), dump(Relation("TEMP")));
}

// --- projection ------------------------------------------------------------------

TEST_F(Projection, ChosenColumnsInRequestOrderWithEveryRow) {
    // The repeated row stays twice, though it is identical once "id" is left out.
    const Relation table = described("Food", {{"1", "a", "x"}, {"2", "a", "x"}, {"3", "b", "y"}});
    // The request is in neither table order nor full: "note" is column 2 and "id" is column 0,
    // which is why the full comparison below sets result[0] against table[2] and result[1] against
    // table[0].
    Relation result = engine.projection({"note", "id"}, table);
    EXPECT_EQ(result.getTableName(), "Food Projection");
    EXPECT_EQ(result.getAttributeNames(), (Names{"note", "id"}));
    EXPECT_EQ(rowsOf(result), (Rows{{"x", "1"}, {"x", "2"}, {"y", "3"}}));
    // Full copies: type texts, key flags, declared lengths and cells.
    EXPECT_EQ(dump(Relation("", {result[0], result[1]})), dump(Relation("", {table[2], table[0]})));

    // A name asked for twice gives the column twice, and an unknown name is passed over.
    // Projection gives back a plain table, with no failure code that could report the unknown
    // name.
    result = engine.projection({"name", "missing", "name"}, table);
    EXPECT_EQ(result.getAttributeNames(), (Names{"name", "name"}));
    EXPECT_EQ(rowsOf(result), (Rows{{"a", "a"}, {"a", "a"}, {"b", "b"}}));
}

// "v" takes column 1, then "k" takes columns 0 and 2 in table order, so the row 1, 2, 3 comes out
// as 2, 1, 3.
TEST_F(Projection, OneRequestTakesEveryColumnOfThatName) {
    const Relation table = makeTable("T", {"k", "v", "k"}, {{"1", "2", "3"}});
    Relation result = engine.projection({"v", "k"}, table);
    EXPECT_EQ(result.getAttributeNames(), (Names{"v", "k", "k"}));
    EXPECT_EQ(rowsOf(result), (Rows{{"2", "1", "3"}}));
}

TEST_F(Projection, NothingChosenGivesColumnLessTable) {
    const Relation table = described("Food", {{"1", "a", "x"}});
    // An empty request, an unknown name and a name in the wrong case all end the same way. The
    // input's row is gone too, since there is no column left to hold a cell of it.
    for (const Names& request : {Names{}, Names{"missing"}, Names{"ID"}}) {
        EXPECT_EQ(dump(engine.projection(request, table)), dump(Relation("Food Projection")));
    }
}

// --- rename ------------------------------------------------------------------------

TEST_F(Rename, RenamesEveryColumnInPlace) {
    Relation table = described("T", {{"1", "a", "x"}});
    // Rename works on the table it is given and returns just the outcome. Mapping "name" to itself
    // is allowed, so a caller can keep a column's name while changing the others.
    EXPECT_EQ(engine.rename(table, {"id", "name", "note"}, {"ID", "name", "n"}),
              AlgebraFailure::none);
    EXPECT_EQ(table.getAttributeNames(), (Names{"ID", "name", "n"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "a", "x"}}));
    EXPECT_EQ(table[0].getType(), "INTEGER");
}

TEST_F(Rename, PairsApplyOneAfterAnotherByCurrentName) {
    Relation table = makeTable("T", {"A", "B"}, {{"1", "2"}});
    EXPECT_EQ(engine.rename(table, {"A", "B"}, {"B", "A"}), AlgebraFailure::none);
    // The first pair makes both columns B; the second renames the first B back.
    EXPECT_EQ(table.getAttributeNames(), (Names{"A", "B"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "2"}}));

    // The names go from A, B, C to B, B, C, then the pair B to C changes the first B and gives C,
    // B, C, and the pair C to D changes the first C and gives D, B, C. All three pairs hit the
    // first column, so a chain of names does not shift along the table.
    Relation chain = makeTable("T", {"A", "B", "C"});
    EXPECT_EQ(engine.rename(chain, {"A", "B", "C"}, {"B", "C", "D"}), AlgebraFailure::none);
    EXPECT_EQ(chain.getAttributeNames(), (Names{"D", "B", "C"}));
}

TEST_F(Rename, RefusalsChangeNothing) {
    struct Case {
        const char* what;
        Names oldNames;
        Names newNames;
        AlgebraFailure refusal;
    };
    constexpr AlgebraFailure counts = AlgebraFailure::renameCountsDiffer;
    constexpr AlgebraFailure names = AlgebraFailure::renameNamesDiffer;
    // The old names must be the table's full list, in order and in the same case.
    // "LengthBeforeNames" is wrong in both ways (two names against one, and neither in the table)
    // and must report the counts. "NoNames" passes the length test with zero against zero, then
    // fails on names because the table has three columns.
    const Case cases[] = {
        // The length test comes first, even when the old names are wrong too.
        {"ShorterNewList", {"id", "name", "note"}, {"a", "b"}, counts},
        {"LongerNewList", {"id", "name", "note"}, {"a", "b", "c", "d"}, counts},
        {"LengthBeforeNames", {"x", "y"}, {"a"}, counts},
        {"RightNamesWrongOrder", {"name", "id", "note"}, {"a", "b", "c"}, names},
        {"SomeColumnsOnly", {"id", "name"}, {"a", "b"}, names},
        {"CaseDiffers", {"ID", "name", "note"}, {"a", "b", "c"}, names},
        {"NoNames", {}, {}, names},
    };
    for (const Case& c : cases) {
        // The table is made anew for each case, so a case that wrongly renamed something cannot
        // spoil the ones after it.
        Relation table = described("T", {{"1", "a", "x"}});
        EXPECT_EQ(engine.rename(table, c.oldNames, c.newNames), c.refusal) << c.what;
        EXPECT_EQ(dump(table), dump(described("T", {{"1", "a", "x"}}))) << c.what;
    }
}

TEST_F(Rename, ColumnLessTableTakesEmptyLists) {
    Relation table("None");
    // Two empty lists are right here because the old names must equal the table's columns, and
    // this table has none. The same lists are refused for a table with three columns.
    EXPECT_EQ(engine.rename(table, {}, {}), AlgebraFailure::none);
    EXPECT_EQ(dump(table), dump(Relation("None")));
}

// --- union ---------------------------------------------------------------------------

//! The table of an algebra result that must not be refused.
Relation accepted(const AlgebraResult& result) {
    // A refusal is recorded as a failure but the table is still returned, so the calling test goes
    // on. What it then sees is the table that came with the refusal.
    EXPECT_EQ(result.failure, AlgebraFailure::none) << dump(result.table);
    return result.table;
}

TEST_F(SetUnion, FirstTableAsItIsThenNewRowsOfTheSecond) {
    const Relation first = makeTable("A", {"v"}, {{"x"}, {"y"}, {"x"}});
    const Relation second = makeTable("B", {"v"}, {{"z"}, {"y"}, {"z"}, {"w"}, {"x"}});
    // Going through the second table: z is new, y is in the first, the next z has just been added,
    // w is new, and x is in the first. So z and w are appended, in that order.
    const Relation result = accepted(engine.setUnion(first, second));
    EXPECT_EQ(result.getTableName(), "TEMP");
    // Repeats already in the first table stay; a row repeated in the second
    // table is added once.
    EXPECT_EQ(rowsOf(result), (Rows{{"x"}, {"y"}, {"x"}, {"z"}, {"w"}}));

    EXPECT_EQ(rowsOf(accepted(engine.setUnion(makeTable("A", {"v"}, {{"x"}, {"y"}}),
                                              makeTable("B", {"v"}, {{"y"}, {"z"}, {"z"}})))),
              (Rows{{"x"}, {"y"}, {"z"}}));
    // With an empty first table the rows all come from the second and lose their repeats, in order
    // of first appearance. The operands are not treated alike: repeats in the first table would
    // have stayed.
    EXPECT_EQ(rowsOf(accepted(engine.setUnion(makeTable("A", {"v"}), second))),
              (Rows{{"z"}, {"y"}, {"w"}, {"x"}}));
}

TEST_F(SetUnion, WithItselfIsACopyNamedTemp) {
    // The repeated row is what makes this case useful: all three rows must remain, and none may be
    // added, since each row of the second operand is already in the first.
    const Relation table = described("T", {{"1", "a", "x"}, {"1", "a", "x"}, {"2", "b", "y"}});
    Relation expected = table;
    expected.setTableName("TEMP");
    EXPECT_EQ(dump(accepted(engine.setUnion(table, table))), dump(expected));
}

TEST_F(SetUnion, RowsAreComparedCellByCell) {
    // Rows whose cells would run together into the same text stay distinct.
    const Relation first = makeTable("A", {"a", "b"}, {{"ab", "c"}, {"", "x"}});
    // {"ab", "c"} and {"a", "bc"} both join to "abc", so comparing joined text would lose a row.
    // The last row here is a true repeat and must be left out.
    const Relation second = makeTable("B", {"a", "b"}, {{"a", "bc"}, {"x", ""}, {"ab", "c"}});
    EXPECT_EQ(rowsOf(accepted(engine.setUnion(first, second))),
              (Rows{{"ab", "c"}, {"", "x"}, {"a", "bc"}, {"x", ""}}));
}

TEST_F(SetUnion, ColumnsComeFromTheFirstTable) {
    // Same names, other types, keys and lengths: still union-compatible.
    const Relation first = described("A", {{"1", "a", "x"}});
    const Relation second = makeTable("B", {"id", "name", "note"}, {{"2", "b", "y"}});
    // Compatibility goes by the column names and their order. The second table's row is then
    // stored under the first table's column descriptions.
    const Relation result = accepted(engine.setUnion(first, second));
    EXPECT_EQ(columnsOf(result), columnsOf(first));
    EXPECT_EQ(rowsOf(result), (Rows{{"1", "a", "x"}, {"2", "b", "y"}}));
}

// --- difference ------------------------------------------------------------------------

TEST_F(SetDiff, RowsInExactlyOneTableFirstTableFirst) {
    struct Case {
        const char* what;
        Rows first;
        Rows second;
        Rows expected;
    };
    // What counts is whether a row occurs in the other table, not how often. In
    // "RepeatsKeptInBoth" y is in both tables and goes entirely, while x and z each keep their two
    // copies. In "SameRowsOtherMultiplicity" x occurs once against twice, and nothing is left.
    const Case cases[] = {
        {"Symmetric", {{"x"}, {"y"}}, {{"y"}, {"z"}}, {{"x"}, {"z"}}},
        {"RepeatsKeptAgainstEmpty", {{"x"}, {"x"}}, {}, {{"x"}, {"x"}}},
        {"RepeatsKeptInBoth",
         {{"x"}, {"y"}, {"x"}},
         {{"z"}, {"y"}, {"z"}, {"y"}},
         {{"x"}, {"x"}, {"z"}, {"z"}}},
        {"SecondOnly", {}, {{"b"}, {"a"}}, {{"b"}, {"a"}}},
        {"SameRowsOtherMultiplicity", {{"x"}}, {{"x"}, {"x"}}, {}},
    };
    for (const Case& c : cases) {
        const AlgebraResult result =
            engine.setDiff(makeTable("A", {"v"}, c.first), makeTable("B", {"v"}, c.second));
        EXPECT_EQ(result.failure, AlgebraFailure::none) << c.what;
        EXPECT_EQ(result.table.getTableName(), "TEMP") << c.what;
        EXPECT_EQ(rowsOf(result.table), c.expected) << c.what;
    }
}

TEST_F(SetDiff, WithItselfGivesColumnsAndNoRows) {
    const Relation table = described("T", {{"1", "a", "x"}, {"2", "b", "y"}});
    // An empty difference is an accepted result, with the columns still described as in the first
    // table.
    EXPECT_EQ(dump(accepted(engine.setDiff(table, table))), dump(described("TEMP")));
}

TEST_F(SetDiff, RowsAreComparedCellByCell) {
    const Relation first = makeTable("A", {"a", "b"}, {{"ab", "c"}});
    const Relation second = makeTable("B", {"a", "b"}, {{"a", "bc"}});
    // The two rows differ cell by cell, so neither cancels the other and both stay. Compared as
    // joined text they would be equal and the result empty.
    EXPECT_EQ(rowsOf(accepted(engine.setDiff(first, second))), (Rows{{"ab", "c"}, {"a", "bc"}}));
}

// --- MINUS ----------------------------------------------------------------------------------

TEST_F(SetMinus, RowsOfTheFirstFoundNowhereInTheSecondInOrderWithRepeats) {
    struct Case {
        const char* what;
        Rows first;
        Rows second;
        Rows expected;
    };
    // "OneSided" has the same rows as the "Symmetric" case of setDiff, and here z must not appear,
    // because rows found just in the second table are left out. A single x in the second table
    // removes both copies from the first, so rows are not cancelled one for one.
    const Case cases[] = {
        {"OneSided", {{"x"}, {"y"}}, {{"y"}, {"z"}}, {{"x"}}},
        {"RepeatsKept", {{"x"}, {"y"}, {"x"}}, {{"z"}}, {{"x"}, {"y"}, {"x"}}},
        {"EveryRepeatRemoved", {{"x"}, {"y"}, {"x"}}, {{"x"}}, {{"y"}}},
        {"EmptyFirst", {}, {{"x"}}, {}},
        {"EmptySecond", {{"b"}, {"a"}}, {}, {{"b"}, {"a"}}},
    };
    for (const Case& c : cases) {
        const AlgebraResult result =
            engine.setMinus(makeTable("A", {"v"}, c.first), makeTable("B", {"v"}, c.second));
        EXPECT_EQ(result.failure, AlgebraFailure::none) << c.what;
        EXPECT_EQ(result.table.getTableName(), "TEMP") << c.what;
        EXPECT_EQ(rowsOf(result.table), c.expected) << c.what;
    }
    // Whole rows are compared, and the columns are the first table's.
    const Relation first = described("T", {{"1", "ab", "c"}, {"1", "a", "bc"}});
    const Relation second = makeTable("B", {"id", "name", "note"}, {{"1", "a", "bc"}});
    // The rows share their first cell and the joined text of the other two, so just an exact
    // comparison of whole rows removes the second and keeps the first.
    EXPECT_EQ(dump(accepted(engine.setMinus(first, second))),
              dump(described("TEMP", {{"1", "ab", "c"}})));
}

// A second query against an unchanged table reuses what the first learnt
// about its rows; every change of the table, and only of that table, must
// make the next query see the rows as they are.
TEST_F(SetMinus, LaterQueriesSeeTheSecondTableAsItIsNow) {
    // This table stays fixed at x, y, z. MINUS and the intersection split its rows between them,
    // so the two answers together show which of the three values the right table is seen to hold.
    const Relation first = makeTable("A", {"v"}, {{"x"}, {"y"}, {"z"}});
    Relation second = makeTable("B", {"v"}, {{"y"}});
    const auto minus = [&](const Relation& right) {
        return rowsOf(accepted(engine.setMinus(first, right)));
    };
    const auto intersect = [&](const Relation& right) {
        return rowsOf(accepted(engine.setIntersect(first, right)));
    };
    // These first two queries run before any change, so whatever is remembered about the second
    // table now says that it holds y alone.
    EXPECT_EQ(minus(second), (Rows{{"x"}, {"z"}}));
    EXPECT_EQ(intersect(second), (Rows{{"y"}}));
    ASSERT_EQ(second.insertTuple({"z"}), TableChange::done);
    EXPECT_EQ(minus(second), (Rows{{"x"}}));
    EXPECT_EQ(intersect(second), (Rows{{"y"}, {"z"}}));

    // The copy is made after the table has been queried and then gets x, so it holds y, z, x and
    // nothing of the first table is left. The original must still answer for y and z: what is
    // remembered for one may not reach the other.
    Relation copy = second;
    ASSERT_EQ(copy.insertTuple({"x"}), TableChange::done);
    EXPECT_EQ(minus(copy), Rows{});
    EXPECT_EQ(minus(second), (Rows{{"x"}}));

    // This takes away the z added above, leaving y alone, so a removal must be noticed as well as
    // an insertion.
    second.removeLastRow();
    EXPECT_EQ(minus(second), (Rows{{"x"}, {"z"}}));
    // Removing y and adding x leaves the table with one row, as before. Noticing changes by the
    // row count alone would miss this and still answer for y.
    ASSERT_EQ(second.removeTuple(0), TableChange::done);
    ASSERT_EQ(second.insertTuple({"x"}), TableChange::done);
    // The rows now belong to the new table, which must answer for x. The moved-from table is not
    // used again.
    const Relation moved = std::move(second);
    EXPECT_EQ(minus(moved), (Rows{{"y"}, {"z"}}));
    EXPECT_EQ(intersect(moved), (Rows{{"x"}}));
}

// --- union and difference: refusal and tables without columns ----------------------------

TEST_F(UnionAndDiff, IncompatibleTablesAreRefusedGivingBackTheFirst) {
    // The name "First" and the repeated row show that a refusal gives the first table back as it
    // is, neither renamed to TEMP nor stripped of repeats.
    const Relation first = described("First", {{"1", "a", "x"}, {"1", "a", "x"}});
    const Relation others[] = {
        makeTable("B", {"name", "id", "note"}, {{"2", "b", "y"}}),  // same names, other order
        makeTable("B", {"id", "name"}, {{"2", "b"}}),
        makeTable("B", {"id", "name", "note", "more"}),
        makeTable("B", {"id", "name", "Note"}),
        Relation("B"),
    };
    for (const Relation& second : others) {
        AlgebraResult result = engine.setUnion(first, second);
        EXPECT_EQ(result.failure, AlgebraFailure::unionIncompatible) << dump(second);
        EXPECT_EQ(dump(result.table), dump(first));
        // Both forms of difference report the same code, so a caller cannot tell from the failure
        // which of the two was refused.
        result = engine.setDiff(first, second);
        EXPECT_EQ(result.failure, AlgebraFailure::diffIncompatible) << dump(second);
        EXPECT_EQ(dump(result.table), dump(first));
        result = engine.setMinus(first, second);
        EXPECT_EQ(result.failure, AlgebraFailure::diffIncompatible) << dump(second);
        EXPECT_EQ(dump(result.table), dump(first));
    }
    // A column-less first table is refused against one with columns, too.
    const AlgebraResult result = engine.setUnion(Relation("None"), first);
    EXPECT_EQ(result.failure, AlgebraFailure::unionIncompatible);
    EXPECT_EQ(dump(result.table), dump(Relation("None")));
}

TEST_F(UnionAndDiff, ColumnLessTablesGiveColumnLessTemp) {
    // Two tables without columns have the same, empty, list of names. They therefore count as
    // compatible, and the operations are accepted and not refused.
    EXPECT_EQ(dump(accepted(engine.setUnion(Relation("A"), Relation("B")))),
              dump(Relation("TEMP")));
    EXPECT_EQ(dump(accepted(engine.setDiff(Relation("A"), Relation("B")))), dump(Relation("TEMP")));
    EXPECT_EQ(dump(accepted(engine.setMinus(Relation("A"), Relation("B")))),
              dump(Relation("TEMP")));
}

// --- product ------------------------------------------------------------------------------

TEST_F(CrossProduct, FirstTableDrivesTheOuterLoop) {
    // Three rows against two, and three columns against two, so swapped operands would show in the
    // order of both rows and columns.
    const Relation first = described("A", {{"1", "a", "x"}, {"2", "b", "y"}, {"3", "c", "z"}});
    const Relation second(
        "B", {Attribute("left", "VARCHAR", true, 5), Attribute("right", "INTEGER", false, 0)});
    // The rows go into a copy. The original stays without cells and serves below for its column
    // descriptions.
    Relation filled = second;
    filled.insertTuple({"p", "10"});
    filled.insertTuple({"q", "20"});
    const Relation result = engine.crossProduct(first, filled);
    EXPECT_EQ(result.getTableName(), "TEMP");
    EXPECT_EQ(result.columnCount(), 5);
    // Row i of the first table with row j of the second comes out at position i * 2 + j, counting
    // from 0. So the row for "2" and "q" is at 1 * 2 + 1 = 3.
    EXPECT_EQ(rowsOf(result), (Rows{{"1", "a", "x", "p", "10"},
                                    {"1", "a", "x", "q", "20"},
                                    {"2", "b", "y", "p", "10"},
                                    {"2", "b", "y", "q", "20"},
                                    {"3", "c", "z", "p", "10"},
                                    {"3", "c", "z", "q", "20"}}));
    // Column descriptions come over unchanged, first table's columns first.
    std::vector<Attribute> columns = described("").getAttributes();
    for (const Attribute& column : second.getAttributes()) {
        columns.push_back(column);
    }
    EXPECT_EQ(columnsOf(result), columnsOf(Relation("", columns)));
}

TEST_F(CrossProduct, ColumnNamesAreTakenAsTheyAre) {
    // The same table is both operands, so the names are bound to clash. The product neither
    // refuses this nor adds a prefix, and the result has two columns called a and two called b.
    const Relation table = makeTable("T", {"a", "b"}, {{"1", "2"}, {"1", "2"}});
    Relation result = engine.crossProduct(table, table);
    EXPECT_EQ(result.getAttributeNames(), (Names{"a", "b", "a", "b"}));
    // Repeated rows multiply: two times two.
    EXPECT_EQ(rowsOf(result), (Rows(4, Row{"1", "2", "1", "2"})));
}

TEST_F(CrossProduct, EmptyOrColumnLessOperandGivesNoRows) {
    const Relation rows = makeTable("R", {"a", "b"}, {{"1", "2"}, {"3", "4"}});
    const Relation empty = makeTable("E", {"c"});
    const Relation none("None");
    // The operands are held by reference, so the three tables above must outlive the array of
    // cases.
    struct Case {
        const char* what;
        const Relation& first;
        const Relation& second;
        Names columns;
    };
    // A table without columns counts as one without rows, not as a neutral operand: its product
    // with the two rows of R has no rows, though R's columns still come over.
    const Case cases[] = {
        {"EmptySecond", rows, empty, {"a", "b", "c"}},
        {"EmptyFirst", empty, rows, {"c", "a", "b"}},
        {"ColumnLessSecond", rows, none, {"a", "b"}},
        {"ColumnLessFirst", none, rows, {"a", "b"}},
        {"BothColumnLess", none, none, {}},
    };
    for (const Case& c : cases) {
        const Relation result = engine.crossProduct(c.first, c.second);
        EXPECT_EQ(result.getTableName(), "TEMP") << c.what;
        EXPECT_EQ(result.getAttributeNames(), c.columns) << c.what;
        EXPECT_TRUE(rowsOf(result).empty()) << c.what;
        // Each column is asked for its own cell count too, so that cells left behind in a single
        // column would be found.
        for (const Attribute& column : result.getAttributes()) {
            EXPECT_EQ(column.cellCount(), 0) << c.what << ' ' << column.getName();
        }
    }
}

// --- a stop request ---------------------------------------------------------------------------

TEST_F(Stop, OperationsOnEveryRowGiveTheirColumnsAndNoRows) {
    const Relation a = described("A", {{"1", "a", "x"}, {"2", "b", "y"}});
    const Relation b = described("B", {{"3", "c", "z"}});
    StopRequest stop;
    // The request is made before any operation starts and none of them may clear it, since all
    // four below are given the same object.
    stop.request();
    // A stopped operation is not a refusal: accepted() demands the code for no failure. Left to
    // run, these would give one, three, two and two rows, so the empty results come from the stop
    // and not from the data.
    const Relation results[] = {
        accepted(engine.selection("id", "1", a, &stop)),
        accepted(engine.setUnion(a, b, &stop)),
        accepted(engine.setMinus(a, b, &stop)),
        engine.crossProduct(a, b, &stop),
    };
    for (const Relation& result : results) {
        EXPECT_EQ(result.getRowCount(), 0) << dump(result);
        for (const Attribute& column : result.viewAttributes()) {
            EXPECT_EQ(column.cellCount(), 0) << dump(result);
        }
    }
    // The index follows the order of the list above: 1 is the union and 3 is the product, which
    // has three columns from each table.
    EXPECT_EQ(columnsOf(results[1]), columnsOf(described("TEMP")));
    EXPECT_EQ(results[3].columnCount(), 6);
    // Not asked: the whole result.
    stop.clear();
    EXPECT_EQ(engine.crossProduct(a, b, &stop).getRowCount(), 2);
}

// --- no operation changes its inputs, the catalog or the log -----------------------------

TEST_F(Algebra, LeavesInputsCatalogAndLogUnchanged) {
    // A and B share one row, so union and both differences have rows to keep and rows to drop. C
    // has another column, which brings the refused paths into the test.
    engine.createTable(described("A", {{"1", "a", "x"}, {"2", "b", "y"}}));
    engine.createTable(described("B", {{"2", "b", "y"}, {"3", "c", "z"}}));
    engine.createTable(makeTable("C", {"other"}, {{"o"}}));
    engine.storeCommand("CREATE TABLE A ;");
    // The count of tables ever added is part of the text, so a temporary table that was put into
    // the catalog and taken out again would still show.
    const auto snapshot = [&] {
        std::string text = std::to_string(engine.tablesEverAdded()) + '\n';
        for (const Relation& table : engine.getRelations()) {
            text += dump(table);
        }
        for (const std::string& line : loggedLines(engine)) {
            text += line + '\n';
        }
        return text;
    };
    const std::string before = snapshot();

    // These point to the catalog's own tables, so an operation that changed its input would change
    // the snapshot.
    const Relation* a = engine.findTable("A");
    const Relation* b = engine.findTable("B");
    const Relation* c = engine.findTable("C");
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    // The results are dropped on purpose; what matters is the state left behind. Missing columns
    // and incompatible tables are included because a refused call must leave no trace either.
    equality("id", "1", *a);
    equality("missing", "1", *a);
    engine.selection("id", "2", *b);
    engine.selection("missing", "2", *b);
    engine.projection({"note", "id", "note"}, *a);
    engine.setUnion(*a, *b);
    engine.setUnion(*a, *c);
    engine.setDiff(*a, *b);
    engine.setDiff(*c, *a);
    engine.setMinus(*a, *b);
    engine.setMinus(*c, *a);
    engine.crossProduct(*a, *b);
    engine.crossProduct(*c, *c);
    // Rename does change its argument, so it gets a copy. This shows that renaming a copy does not
    // reach the table in the catalog.
    Relation copy = *a;
    engine.rename(copy, {"id", "name", "note"}, {"x", "y", "z"});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Algebra, RenameChangesACatalogTableThroughItsLookup) {
    engine.createTable(makeTable("T", {"A", "B"}, {{"1", "2"}}));
    Relation* table = engine.findTable("T");
    ASSERT_NE(table, nullptr);
    // The lookup gives the catalog's table itself and not a copy, so the new names are seen in the
    // catalog afterwards.
    EXPECT_EQ(engine.rename(*table, {"A", "B"}, {"X", "Y"}), AlgebraFailure::none);
    EXPECT_EQ(engine.getRelations().at(0).getAttributeNames(), (Names{"X", "Y"}));
    // The count stays at one: the table was renamed in place, not added again under its new
    // columns.
    EXPECT_EQ(engine.tablesEverAdded(), 1);
}

}  // namespace
