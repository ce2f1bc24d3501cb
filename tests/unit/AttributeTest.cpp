#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "TestTables.h"
#include "memory/LargeMemory.h"
#include "storage/Attribute.h"

namespace {

using Cells = std::vector<std::string>;

TEST(Attribute, ConstructorsSetFieldsAndNoCells) {
    Attribute plain;
    EXPECT_EQ(plain.getName(), "");
    EXPECT_EQ(plain.getType(), "");
    EXPECT_FALSE(plain.isKey());
    EXPECT_EQ(plain.cellCount(), 0);
    EXPECT_EQ(plain.getLength(), 0);

    Attribute defaulted("Dessert", "VARCHAR", true);
    EXPECT_EQ(defaulted.getName(), "Dessert");
    EXPECT_EQ(defaulted.getType(), "VARCHAR");
    EXPECT_TRUE(defaulted.isKey());
    EXPECT_EQ(defaulted.cellCount(), 0);
    EXPECT_EQ(defaulted.getLength(), 20);

    Attribute declared("age", "INTEGER", false, 0);
    EXPECT_EQ(declared.getType(), "INTEGER");
    EXPECT_FALSE(declared.isKey());
    EXPECT_EQ(declared.getLength(), 0);
    EXPECT_TRUE(declared.getValues().empty());
}

TEST(Attribute, ClearAllValuesKeepsDescriptionAndCountsOnlyNewCells) {
    Attribute attribute("Lunch", "VARCHAR", true, 12);
    attribute.addCell("Pizza");
    attribute.addCell("Soup");
    attribute.addCell("Salad");
    attribute.clearAllValues();
    EXPECT_EQ(attribute.cellCount(), 0);
    attribute.addCell("Tacos");
    attribute.addCell("Ramen");
    EXPECT_EQ(attribute.cellCount(), 2);
    EXPECT_EQ(attribute.getValues(), (Cells{"Tacos", "Ramen"}));
    EXPECT_EQ(attribute.getName(), "Lunch");
    EXPECT_EQ(attribute.getType(), "VARCHAR");
    EXPECT_TRUE(attribute.isKey());
    EXPECT_EQ(attribute.getLength(), 12);
    EXPECT_EQ(attribute.getTypeLabel(), "VARCHAR(12)");
    EXPECT_EQ(attribute.allCells(), "Tacos\nRamen\n");
}

TEST(Attribute, RemoveCellShiftsLaterCells) {
    struct Case {
        int32_t position;
        Cells left;
    };
    for (const Case& c : {Case{0, {"B", "C"}}, Case{1, {"A", "C"}}, Case{2, {"A", "B"}}}) {
        Attribute attribute = column("VARCHAR", 20, {"A", "B", "C"});
        attribute.removeCell(c.position);
        EXPECT_EQ(attribute.getValues(), c.left) << "position " << c.position;
        EXPECT_EQ(attribute.cellCount(), 2);
        EXPECT_EQ(attribute[0], c.left[0]);
        EXPECT_EQ(attribute[1], c.left[1]);
    }
}

// The index of cell ends is built at the first look-up by position and
// kept up as cells come and go, whether the last cell is indexed or not.
TEST(Attribute, CellsAreFoundBeforeAndAfterTheIndexIsBuilt) {
    Attribute attribute = column("VARCHAR", 20, {"a", "bb", "ccc"});
    attribute.removeLastCell();  // none indexed
    EXPECT_EQ(attribute.cellAt(1), "bb");
    attribute.addCell("dddd");
    attribute.addCell("");
    attribute.removeLastCell();  // an empty cell past the index
    EXPECT_EQ(attribute.cellAt(2), "dddd");
    attribute.removeLastCell();  // indexed
    attribute.addCell("e");
    EXPECT_EQ(attribute.getValues(), (Cells{"a", "bb", "e"}));
    EXPECT_EQ(attribute.cellAt(2), "e");
    attribute.removeCell(0);
    EXPECT_EQ(attribute.getValues(), (Cells{"bb", "e"}));
    uint64_t next = 0;
    EXPECT_EQ(attribute.cellStartingAt(next, next), "bb");
    EXPECT_EQ(attribute.cellStartingAt(next, next), "e");
}

TEST(Attribute, CopiesAreIndependent) {
    Attribute original = column("VARCHAR", 20, {"A", "B"});

    Attribute copy = original;
    copy.addCell("C");
    copy.setName("Renamed");
    copy.removeCell(0);
    EXPECT_EQ(original.getValues(), (Cells{"A", "B"}));
    EXPECT_EQ(original.cellCount(), 2);
    EXPECT_EQ(original.getName(), "Breakfast");

    Attribute assigned;
    assigned = original;
    assigned.clearAllValues();
    EXPECT_EQ(original.cellCount(), 2);

    Cells values = original.getValues();
    values.push_back("D");
    EXPECT_EQ(original.cellCount(), 2);

    // A column moved from holds no cells, whether moved by construction or
    // by assignment, and takes new ones.
    Attribute moved(std::move(copy));
    EXPECT_EQ(moved.getValues(), (Cells{"B", "C"}));
    EXPECT_EQ(copy.cellCount(), 0);  // NOLINT(bugprone-use-after-move): the state is specified
    EXPECT_EQ(copy.getValues(), Cells{});
    assigned = std::move(moved);
    EXPECT_EQ(moved.cellCount(), 0);  // NOLINT(bugprone-use-after-move)
    moved.addCell("E");
    EXPECT_EQ(moved.getValues(), Cells{"E"});
    EXPECT_EQ(assigned.getValues(), (Cells{"B", "C"}));
}

// A long column holds at most twice the memory its cells take: its text
// and its ends grow by at most two. (Growing four times over past 4096
// cells, 1.1 million cells of 4 bytes took 3.8 times their 10 MB.)
TEST(Attribute, LongColumnHoldsAtMostTwiceWhatItsCellsTake) {
    const size_t before = largeBytesHeld();
    Attribute longColumn("c", "VARCHAR", false);
    constexpr size_t cells = 1'100'000;
    for (size_t i = 0; i < cells; ++i) {
        longColumn.addCell("cell");
    }
    EXPECT_EQ(longColumn.cellAt(cells - 1), "cell");     // the index of ends built too
    const size_t used = cells * (5 + sizeof(uint32_t));  // text and line feed, and the end
    // Each buffer is rounded up to whole huge pages of 2 MiB.
    EXPECT_LE(largeBytesHeld() - before, 2 * used + 2 * largeAllocationBytes);
}

}  // namespace
