// The display of columns and tables, as SHOW and the start-up display write them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "TestTables.h"
#include "io/StopRequest.h"
#include "statements/TableDisplay.h"
#include "storage/Attribute.h"

namespace {

using Cells = std::vector<std::string>;

Attribute column(const std::string& type, int32_t length, const Cells& cells) {
    Attribute attribute("Breakfast", type, false, length);
    for (const std::string& cell : cells) {
        attribute.addCell(cell);
    }
    return attribute;
}

struct DisplayCase {
    const char* what;
    std::string type;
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
    EXPECT_EQ(printed([&](std::ostream& out) { displayColumn(attribute, out); }), c.expected);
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

}  // namespace
