/*
 * Tests a table that keeps its cells by column, so that a row is the cells at one position across
 * all columns. Most cases build a table with makeTable, change it, and compare it through rowsOf.
 * Where a change must be refused, a dump taken beforehand is compared with one taken afterwards,
 * to show that nothing moved. The rule behind many of the cases is that columns stay equally long,
 * since one stray cell would shift every later row. Refusals come back as a TableChange, while
 * memory that cannot be had is thrown as std::bad_alloc.
 */
#include <gtest/gtest.h>

#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SmallMachine.h"
#include "TestTables.h"
#include "storage/Relation.h"

namespace {

TEST(Relation, ConstructorCopiesColumnsWithCells) {
    std::vector<Attribute> columns{Attribute("a", "VARCHAR", false),
                                   Attribute("b", "INTEGER", true, 0)};
    columns[0].addCell("x");
    columns[1].addCell("1");
    Relation table("T", columns);
    // Added to the caller's vector after the table was built. If the table shared those columns,
    // `a` would now hold two cells and `b` one.
    columns[0].addCell("changed later");
    EXPECT_EQ(table.getTableName(), "T");
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"x", "1"}}));
    EXPECT_TRUE(table[1].isKey());
    EXPECT_EQ(table[1].getType(), "INTEGER");
}

// A table made from a name alone starts with no columns. insertAttributes appends to what is there
// and does not replace it, so `c` ends up behind `a` and `b`.
TEST(Relation, InsertAttributesOnNameOnlyTable) {
    Relation table("T");
    EXPECT_EQ(table.columnCount(), 0);
    table.insertAttributes({Attribute("a", "VARCHAR", false), Attribute("b", "VARCHAR", false)});
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.insertTuple({"1", "2"}), TableChange::done);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "2"}}));
    table.insertAttributes({Attribute("c", "VARCHAR", false)});
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"a", "b", "c"}));
}

// insertTuple and insertRow must have the same effect. The result is read both ways: across the
// columns with getTuple, where position 1 is the second row, and down each column with getValues.
TEST(RelationInsertTuple, RowsAppendAcrossColumns) {
    Relation table = makeTable("T", {"first", "second"});
    EXPECT_EQ(table.insertTuple({"a", "b"}), TableChange::done);
    const std::string_view viewed[] = {"c", "d"};
    EXPECT_EQ(table.insertRow(viewed), TableChange::done);
    EXPECT_EQ(table.getRowCount(), 2);
    EXPECT_EQ(table.getTuple(1), (Row{"c", "d"}));
    EXPECT_EQ(table[0].getValues(), (Row{"a", "c"}));
    EXPECT_EQ(table[1].getValues(), (Row{"b", "d"}));
}

// Too few, too many and no cells at all, each against two columns. The length has to be settled
// before any cell is kept, or the first column could gain a cell the second never gets.
TEST(RelationInsertTuple, WrongLengthIsRefusedAndAddsNothing) {
    for (const Row& row : {Row{"only"}, Row{"x", "y", "z"}, Row{}}) {
        Relation table = makeTable("T", {"a", "b"}, {{"1", "2"}});
        const std::string before = dump(table);
        EXPECT_EQ(table.insertTuple(row), TableChange::sizesDiffer) << row.size() << " cells";
        EXPECT_EQ(dump(table), before);

        // The views point into `row`, which outlives the call.
        const std::vector<std::string_view> cells(row.begin(), row.end());
        EXPECT_EQ(table.insertRow(cells), TableChange::sizesDiffer) << row.size() << " cells";
        EXPECT_EQ(dump(table), before);
    }
}

TEST(RelationInsertTuple, RefusedRoomInALaterColumnLeavesNoColumnWithTheRow) {
    constexpr uint64_t mib = uint64_t{1} << 20;
    Relation table = makeTable("T", {"a", "b", "c"}, {{"1", "2", "3"}});
    const std::string before = dump(table);
    // One cell of 16 MiB against 8 MiB of room. It is built before the ceiling is in use, so that
    // making it is not what gets refused.
    const std::string big(16 * mib, 'x');
    SmallMachine machine(256 * mib + 8 * mib);
    MemoryCeiling ceiling(machine);
    {
        const CeilingInUse use(ceiling);
        // The first two columns take their cells before the third is refused.
        EXPECT_THROW(table.insertTuple({"4", "5", big}), std::bad_alloc);
    }
    // Had `a` and `b` kept "4" and "5", they would hold two cells to the one in `c`, and the next
    // row's "6" would land beside the leftovers instead of its own row.
    EXPECT_EQ(dump(table), before);
    EXPECT_EQ(table.insertTuple({"4", "5", "6"}), TableChange::done);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "2", "3"}, {"4", "5", "6"}}));
}

// An empty row matches zero columns and is accepted, but there is no column to hold a cell, so the
// row count stays 0. That is why removing position 0 right afterwards is out of bounds.
TEST(RelationInsertTuple, ColumnLessTable) {
    Relation table("None");
    EXPECT_TRUE(table.getTuple(0).empty());
    EXPECT_EQ(table.insertTuple({}), TableChange::done);
    EXPECT_EQ(table.columnCount(), 0);
    EXPECT_EQ(table.getRowCount(), 0);
    EXPECT_EQ(table.insertTuple({"x"}), TableChange::sizesDiffer);
    EXPECT_EQ(table.removeTuple(0), TableChange::outOfBounds);
    EXPECT_EQ(table.columnCount(), 0);
}

TEST(RelationRemoveTuple, RemovesOneRowFromEveryColumn) {
    Relation table = makeTable("T", {"a", "b"}, {{"0", "x"}, {"1", "y"}, {"2", "z"}});
    EXPECT_EQ(table.removeTuple(0), TableChange::done);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "y"}, {"2", "z"}}));
    // Positions close up after a removal: the row "2", "z" began at 2 and is now at 1.
    EXPECT_EQ(table.removeTuple(1), TableChange::done);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "y"}}));
    EXPECT_EQ(table[0].cellCount(), 1);
    EXPECT_EQ(table[1].cellCount(), 1);
}

// Valid positions run from 0 to the row count less one. For five rows 5 is the first one refused,
// and for three rows 3 is.
TEST(RelationRemoveTuple, PositionOutsideRowsIsRefusedAndChangesNothing) {
    const Relation twoByFive =
        makeTable("T", {"a", "b"}, {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}});
    const Relation fiveByThree = makeTable(
        "U", {"a", "b", "c", "d", "e"},
        {{"0", "0", "0", "0", "0"}, {"1", "1", "1", "1", "1"}, {"2", "2", "2", "2", "2"}});
    struct Case {
        // A reference, so the two tables above must outlive the cases. Each round changes its own
        // copy and compares it with the untouched table.
        const Relation& table;
        int32_t position;
    };
    // A five-column table of three rows must be bounded by its rows, not its columns.
    for (const Case& c : {Case{twoByFive, 5}, Case{twoByFive, -1}, Case{fiveByThree, 3},
                          Case{fiveByThree, 4}, Case{fiveByThree, -1}}) {
        Relation table = c.table;
        EXPECT_EQ(table.removeTuple(c.position), TableChange::outOfBounds)
            << c.table.getTableName() << " position " << c.position;
        EXPECT_EQ(dump(table), dump(c.table));
    }

    Relation table = twoByFive;
    // The last valid position of five rows, to show that the bound is not one too strict.
    EXPECT_EQ(table.removeTuple(4), TableChange::done);
    EXPECT_EQ(rowsOf(table).back(), (Row{"3", "3"}));
    EXPECT_EQ(table[0].cellCount(), 4);
}

TEST(RelationInsertFromRelation, AppendsEveryRowInOrder) {
    Relation table = makeTable("T", {"a", "b"}, {{"1", "x"}});
    // Only names are compared: type texts, key flags and lengths may differ.
    Relation other("Other", {Attribute("a", "INTEGER", true, 0), Attribute("b", "CHAR", false, 3)});
    other.insertTuple({"2", "y"});
    other.insertTuple({"3", "z"});
    EXPECT_EQ(table.insertFromRelation(other), TableChange::done);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "x"}, {"2", "y"}, {"3", "z"}}));
    // The receiving table keeps its own column type although the other table calls the column
    // INTEGER, and the other table keeps its rows.
    EXPECT_EQ(table[0].getType(), "VARCHAR");
    EXPECT_EQ(other.getTuple(0), (Row{"2", "y"}));
}

// Source and target are the same object, so the row count grows while rows are being appended. The
// method must stop after the two rows it began with; a loop that kept asking for the current count
// would chase its own additions.
TEST(RelationInsertFromRelation, CopyOfItselfDoublesEveryColumn) {
    Relation table = makeTable("T", {"a", "b"}, {{"1", "x"}, {"2", "y"}});
    EXPECT_EQ(table.insertFromRelation(table), TableChange::done);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "x"}, {"2", "y"}, {"1", "x"}, {"2", "y"}}));
}

// Names are compared position by position, so `b`, `a` does not match `a`, `b` although the set of
// names is the same.
TEST(RelationInsertFromRelation, RefusesOtherShapes) {
    const Relation original = makeTable("T", {"a", "b"}, {{"1", "x"}});
    struct Case {
        Relation other;
        TableChange refusal;
    };
    const Case cases[] = {
        {makeTable("O", {"b", "a"}, {{"2", "y"}}), TableChange::attributesDiffer},
        {makeTable("O", {"a", "c"}, {{"2", "y"}}), TableChange::attributesDiffer},
        // The column count is tested first, even when the common names agree.
        {makeTable("O", {"a", "b", "c"}, {{"2", "y", "z"}}), TableChange::sizesDiffer},
        {makeTable("O", {"a"}, {{"2"}}), TableChange::sizesDiffer},
    };
    for (const Case& c : cases) {
        Relation table = original;
        EXPECT_EQ(table.insertFromRelation(c.other), c.refusal) << dump(c.other);
        EXPECT_EQ(dump(table), dump(original));
    }
}

// With two columns of one name the lookup gives the first, recognised here by its key flag. The
// pointer leads into the table itself, so a new name or cell set through it shows up there. Once
// the first column is called First, the same lookup finds the second.
TEST(RelationColumns, LookupGivesFirstMatchInsideTheTable) {
    std::vector<Attribute> columns{Attribute("Name", "VARCHAR", true),
                                   Attribute("Name", "INTEGER", false, 0)};
    Relation table("T", columns);
    Attribute* found = table.getAttributeByName("Name");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isKey());
    found->setName("First");
    found->addCell("through the reference");
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"First", "Name"}));
    EXPECT_EQ(table[0].getValues(), (std::vector<std::string>{"through the reference"}));

    const Relation& readOnly = table;
    // Comparing addresses shows that the const lookup gives the table's own column and not a copy.
    EXPECT_EQ(readOnly.getAttributeByName("Name"), &readOnly.viewAttributes()[1]);
}

// Names must match exactly: a different case, a trailing blank or an empty name finds nothing, and
// the answer is a null pointer that callers have to test.
TEST(RelationColumns, LookupOfMissingNameGivesNone) {
    Relation table = makeTable("T", {"Name"});
    const Relation& readOnly = table;
    for (const char* name : {"name", "Name ", "", "Other"}) {
        EXPECT_EQ(table.getAttributeByName(name), nullptr) << '"' << name << '"';
        EXPECT_EQ(readOnly.getAttributeByName(name), nullptr) << '"' << name << '"';
    }
    EXPECT_EQ(Relation("None").getAttributeByName(""), nullptr);
}

// Only the first column with the old name changes, so the third is still Name afterwards, and the
// cells stay where they are.
TEST(RelationColumns, RenameAttribute) {
    Relation table = makeTable("T", {"Name", "Age", "Name"}, {{"a", "1", "b"}});
    EXPECT_EQ(table.renameAttribute("Name", "Alias"), TableChange::done);
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"Alias", "Age", "Name"}));
    // No check that the new name is free.
    EXPECT_EQ(table.renameAttribute("Age", "Alias"), TableChange::done);
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"Alias", "Alias", "Name"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"a", "1", "b"}}));

    const std::string before = dump(table);
    EXPECT_EQ(table.renameAttribute("Missing", "X"), TableChange::noSuchAttribute);
    EXPECT_EQ(dump(table), before);
}

// Takes a whole copy, the column list, one column and one row, and changes each of them. The
// single comparison at the end fails if any of them still shared storage with the original.
TEST(Relation, CopiesAndHandedOutColumnsAreIndependent) {
    const Relation original = makeTable("T", {"a", "b"}, {{"1", "x"}});
    const std::string before = dump(original);

    Relation copy = original;
    // An ASSERT, because a copy that refused the change would make the final comparison pass
    // without proving anything.
    ASSERT_EQ(copy.insertTuple({"2", "y"}), TableChange::done);
    copy.setTableName("Copy");
    ASSERT_EQ(copy.renameAttribute("a", "z"), TableChange::done);
    copy.insertAttributes({Attribute("c", "VARCHAR", false)});

    std::vector<Attribute> columns = original.getAttributes();
    columns[0].addCell("extra");
    columns[1].setName("renamed");

    Attribute column = original[0];
    column.clearAllValues();

    std::vector<std::string> row = original.getTuple(0);
    row[0] = "changed";

    EXPECT_EQ(dump(original), before);
}

}  // namespace
