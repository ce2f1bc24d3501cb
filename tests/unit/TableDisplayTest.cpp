// The display of columns and tables, as SHOW and the start-up display write them.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "StoppingSink.h"
#include "TestTables.h"
#include "display/TableDisplay.h"
#include "io/OutputSink.h"
#include "io/StopRequest.h"
#include "storage/Attribute.h"
#include "storage/Relation.h"

namespace {

// What `display(sink)` writes into a sink of its own.
template <typename Display>
std::string shown(Display&& display) {
    // The sink is made anew on every call, so one display's text can't leak into the next
    // comparison, and a test can call this several times on the same table.
    StringSink sink;
    display(sink);
    return sink.str();
}

using Cells = std::vector<std::string>;

// One column and the exact text its display must give: type, length and cells go to column(),
// which names the column Breakfast, so every expected block carries that name.
struct DisplayCase {
    // Serves both as the label in failure messages and as the test's name suffix, so it must be
    // unique in the list and made of letters, digits or underscores, as GoogleTest demands of
    // parameter names.
    const char* what;
    std::string type;
    // Shows up in the expected text just where the type is exactly "VARCHAR": with 20 that gives
    // VARCHAR(20), while "varchar" with 20 stays as it is.
    int32_t length;
    Cells cells;
    std::string expected;
};

// GoogleTest shows a case by its label rather than by the bytes of the struct.
void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.what;
}

class ColumnDisplay : public testing::TestWithParam<DisplayCase> {};

TEST_P(ColumnDisplay, PrintsExactBlock) {
    const DisplayCase& c = GetParam();
    const Attribute attribute = column(c.type, c.length, c.cells);
    EXPECT_EQ(shown([&](OutputSink& out) { displayColumn(attribute, out); }), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColumnDisplay,
    testing::Values(
        DisplayCase{"NoCellsFiveLines",
                    "VARCHAR",
                    20,
                    {},
                    "-------------\nBreakfast\nVARCHAR(20)\n\n-------------\n"},
        // The declared length is shown, never the cell count.
        DisplayCase{"DeclaredLengthNotCellCount",
                    "VARCHAR",
                    10,
                    {"Pancakes", "Waffles", "Grits"},
                    "-------------\nBreakfast\nVARCHAR(10)\n\nPancakes\nWaffles\nGrits\n"
                    "-------------\n"},
        DisplayCase{"IntegerUnchanged",
                    "INTEGER",
                    0,
                    {"5"},
                    "-------------\nBreakfast\nINTEGER\n\n5\n-------------\n"},
        DisplayCase{"FullVarcharTextUnchanged",
                    "VARCHAR(20)",
                    20,
                    {},
                    "-------------\nBreakfast\nVARCHAR(20)\n\n-------------\n"},
        DisplayCase{"LowerCaseVarcharUnchanged",
                    "varchar",
                    20,
                    {},
                    "-------------\nBreakfast\nvarchar\n\n-------------\n"},
        DisplayCase{"EmptyAndBlankCellsAsTheyAre",
                    "VARCHAR",
                    20,
                    {"", "  two  ", ""},
                    "-------------\nBreakfast\nVARCHAR(20)\n\n\n  two  \n\n-------------\n"}),
    [](const testing::TestParamInfo<DisplayCase>& c) { return std::string(c.param.what); });

// Opens and closes a whole table; the rule below does the same for a column. Both include their
// newline, so expected texts are built by plain concatenation.
const std::string tableRule = "--------------------------\n";
const std::string columnRule = "-------------\n";

TEST(TableDisplay, ColumnLessTableIsThreeLines) {
    const Relation table("Empty");
    EXPECT_EQ(shown([&](OutputSink& out) { displayTable(table, out); }),
              tableRule + "Empty\n" + tableRule);
}

TEST(TableDisplay, ColumnsFollowOneAnotherAsBlocks) {
    // The key flag of id and its length 0 leave no trace in the expected text; of the two lengths,
    // just the 8 of the VARCHAR column is printed.
    Relation table("Pets",
                   {Attribute("id", "INTEGER", true, 0), Attribute("name", "VARCHAR", false, 8)});
    table.insertTuple({"1", "Rex"});
    table.insertTuple({"2", "Tom"});
    // Two column rules meet in the middle: the first closes id, the second opens name.
    const std::string expected = tableRule + "Pets\n" + columnRule + "id\nINTEGER\n\n1\n2\n" +
                                 columnRule + columnRule + "name\nVARCHAR(8)\n\nRex\nTom\n" +
                                 columnRule + tableRule;
    EXPECT_EQ(shown([&](OutputSink& out) { displayTable(table, out); }), expected);

    // A stop request that is not made, or was cleared, stops nothing.
    StopRequest stop;
    EXPECT_EQ(shown([&](OutputSink& out) { displayTable(table, out, &stop); }), expected);
    stop.request();
    stop.clear();
    EXPECT_EQ(shown([&](OutputSink& out) { displayTable(table, out, &stop); }), expected);
}

// The two displays look at the request at different points. A table stops before its first column,
// so not even that column's rule appears; a column still writes its opening rule, name, type and
// blank line, then leaves out the cells and the closing rule.
TEST(TableDisplay, StopAlreadyRequestedLeavesOnlyTheHeading) {
    StopRequest stop;
    stop.request();
    Relation table("Pets", {Attribute("id", "INTEGER", true, 0)});
    table.insertTuple({"1"});
    EXPECT_EQ(shown([&](OutputSink& out) { displayTable(table, out, &stop); }),
              tableRule + "Pets\n");

    const Attribute attribute = column("VARCHAR", 10, {"Pancakes", "Waffles"});
    EXPECT_EQ(shown([&](OutputSink& out) { displayColumn(attribute, out, &stop); }),
              columnRule + "Breakfast\nVARCHAR(10)\n\n");
}

TEST(TableDisplay, StopDuringALongColumnLeavesWholeCellsAndNothingAfter) {
    // Cells of 1000 bytes, about 2 MiB in all, so that they go out in more
    // than one block and no block ends where a cell does by chance.
    Cells cells;
    Attribute after("after", "VARCHAR", false);
    for (int i = 0; i < 2100; ++i) {
        // Each cell is 999 letters and one digit, so cell 27 is 999 times 'b' and then '7'.
        // Neighbouring cells differ, which lets the prefix check below notice a skipped or
        // repeated cell.
        cells.push_back(std::string(999, static_cast<char>('a' + i % 26)) + std::to_string(i % 10));
        after.addCell("x");
    }
    const Attribute breakfast = column("VARCHAR", 20, cells);
    const Relation table("Menu", {breakfast, after});
    const std::string heading = tableRule + "Menu\n" + columnRule + "Breakfast\nVARCHAR(20)\n\n";

    StopRequest stop;
    // The condition first holds when a byte beyond the heading arrives, so the request is made
    // while the first cells are being written, not before them.
    StoppingSink buffer(stop, StoppingSink::pastBytes(heading.size()));
    displayTable(table, buffer, &stop);

    ASSERT_TRUE(stop.requested());
    ASSERT_EQ(buffer.written.substr(0, heading.size()), heading);
    const std::string shown = buffer.written.substr(heading.size());
    const std::string_view all = breakfast.allCells();
    // Some whole cells, a prefix of the column's, then nothing: no rule, no
    // later column.
    EXPECT_GT(shown.size(), 0u);
    EXPECT_LT(shown.size(), all.size());
    // A cell takes 1001 bytes with its newline. A cell cut short, or a closing rule of 14 bytes
    // after the last one, would leave a remainder.
    EXPECT_EQ(shown.size() % 1001, 0u);
    EXPECT_TRUE(all.starts_with(shown));
}

// --- rows ----------------------------------------------------------------------

TEST(RowDisplay, ColumnsAsWideAsTheirWidestNameOrCell) {
    // A column is as wide as its longest name or cell, and its part of the rule has two dashes
    // more for the blanks around it: "longer" has 6 characters, hence 8 dashes. In the case with a
    // control byte, that byte counts as two characters, so "\x1b[" is 3 wide and gets 5 dashes,
    // though the byte itself is written unchanged. The euro sign is three bytes but one character,
    // so it is padded with three blanks to the width of 4.
    const struct {
        const char* what;
        Relation table;
        std::string expected;
    } cases[] = {
        {"one row", makeTable("Pets", {"name", "kind", "age"}, {{"Rex", "dog", "3"}}),
         " name | kind | age\n"
         "------+------+-----\n"
         " Rex  | dog  | 3\n"
         "(1 row)\n"},
        {"a cell wider than its name; no trailing blanks, an empty last cell too",
         makeTable("T", {"a", "b"}, {{"longer", ""}, {"", "x"}, {"", ""}}),
         " a      | b\n"
         "--------+---\n"
         " longer |\n"
         "        | x\n"
         "        |\n"
         "(3 rows)\n"},
        {"no rows", makeTable("T", {"column"}), " column\n--------\n(0 rows)\n"},
        {"no columns", Relation("T"), "(0 rows)\n"},
        {"characters, not bytes; a control byte as its caret notation",
         makeTable("T", {"n\xc3\xa4me", "c"}, {{"\xe2\x82\xac", "\x1b["}, {"ab", "x"}}),
         " n\xc3\xa4me | c\n"
         "------+-----\n"
         " \xe2\x82\xac    | \x1b[\n"
         " ab   | x\n"
         "(2 rows)\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown([&](OutputSink& out) { displayRows(c.table, out); }), c.expected) << c.what;
    }
}

TEST(RowDisplay, StopLeavesWholeRowsAndNoFooter) {
    Rows rows;
    for (int i = 0; i < 20000; ++i) {
        rows.push_back({std::to_string(i % 10)});
    }
    const Relation table = makeTable("T", {"d"}, rows);
    StopRequest stop;
    // The heading is 7 bytes, so the request can't come before more than 993 bytes of rows are
    // out; once it is known to have been made, the loop below has rows to compare.
    StoppingSink buffer(stop, StoppingSink::pastBytes(1000));
    displayRows(table, buffer, &stop);
    ASSERT_TRUE(stop.requested());
    const std::string heading = " d\n---\n";
    ASSERT_EQ(buffer.written.substr(0, heading.size()), heading);
    const std::string shown = buffer.written.substr(heading.size());
    // All 20000 rows would take 60000 bytes at 3 bytes a row, so a smaller size shows that the
    // display ended early.
    EXPECT_LT(shown.size(), rows.size() * 3);
    // A row is a blank, a digit and a newline. The footer "(20000 rows)" with its newline is 13
    // bytes and would leave a remainder of 1 after whole rows.
    ASSERT_EQ(shown.size() % 3, 0u);
    for (size_t r = 0; r < shown.size() / 3; ++r) {
        // Row r holds the digit r % 10, as filled in above, so a lost or repeated row shifts the
        // digits and fails here. The closing '\0' makes the array a C string for the comparison.
        const char row[] = {' ', static_cast<char>('0' + r % 10), '\n', '\0'};
        ASSERT_EQ(shown.substr(r * 3, 3), row);
    }
}

}  // namespace
