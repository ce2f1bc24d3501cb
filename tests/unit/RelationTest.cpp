#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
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
    columns[0].addCell("changed later");
    EXPECT_EQ(table.getTableName(), "T");
    EXPECT_EQ(table.getSize(), 2);
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"x", "1"}}));
    EXPECT_TRUE(table[1].isKey());
    EXPECT_EQ(table[1].getType(), "INTEGER");
}

TEST(Relation, InsertAttributesOnNameOnlyTable) {
    Relation table("T");
    EXPECT_EQ(table.getSize(), 0);
    table.insertAttributes({Attribute("a", "VARCHAR", false), Attribute("b", "VARCHAR", false)});
    EXPECT_EQ(table.getSize(), 2);
    EXPECT_EQ(printed([&](std::ostream& out) { table.insertTuple({"1", "2"}, out); }), "");
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "2"}}));
    table.insertAttributes({Attribute("c", "VARCHAR", false)});
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(RelationInsertTuple, RowsAppendAcrossColumns) {
    Relation table = makeTable("T", {"first", "second"});
    table.insertTuple({"a", "b"}, out);
    table.insertTuple({"c", "d"}, out);
    EXPECT_EQ(table.getTuple(1), (Row{"c", "d"}));
    EXPECT_EQ(table[0].getValues(), (Row{"a", "c"}));
    EXPECT_EQ(table[1].getValues(), (Row{"b", "d"}));
}

TEST_F(RelationInsertTuple, WrongLengthPrintsMessageWithoutLineEndAndAddsNothing) {
    for (const Row& row : {Row{"only"}, Row{"x", "y", "z"}, Row{}}) {
        Relation table = makeTable("T", {"a", "b"}, {{"1", "2"}});
        const std::string before = dump(table);
        EXPECT_EQ(printed([&] {
                      table.insertTuple(row, out);
                      out << "next";
                  }),
                  sizesMessage + "next")
            << row.size() << " cells";
        EXPECT_EQ(dump(table), before);
    }
}

TEST_F(RelationInsertTuple, RefusedRoomInALaterColumnLeavesNoColumnWithTheRow) {
    constexpr uint64_t mib = uint64_t{1} << 20;
    Relation table = makeTable("T", {"a", "b", "c"}, {{"1", "2", "3"}});
    const std::string before = dump(table);
    const std::string big(16 * mib, 'x');
    SmallMachine machine(256 * mib + 8 * mib);
    MemoryCeiling ceiling(machine);
    {
        const CeilingInUse use(ceiling);
        // The first two columns take their cells before the third is refused.
        EXPECT_THROW(table.insertTuple({"4", "5", big}, out), std::bad_alloc);
    }
    EXPECT_EQ(dump(table), before);
    table.insertTuple({"4", "5", "6"}, out);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "2", "3"}, {"4", "5", "6"}}));
}

TEST_F(RelationInsertTuple, ColumnLessTable) {
    Relation table("None");
    EXPECT_TRUE(table.getTuple(0).empty());
    EXPECT_EQ(printed([&] { table.insertTuple({}, out); }), "");
    EXPECT_EQ(table.getSize(), 0);
    EXPECT_EQ(printed([&] { table.insertTuple({"x"}, out); }), sizesMessage);
    EXPECT_EQ(printed([&] { table.removeTuple(0, out); }), boundsMessage);
    EXPECT_EQ(table.getSize(), 0);
}

TEST_F(RelationRemoveTuple, RemovesOneRowFromEveryColumn) {
    Relation table = makeTable("T", {"a", "b"}, {{"0", "x"}, {"1", "y"}, {"2", "z"}});
    EXPECT_EQ(printed([&] { table.removeTuple(0, out); }), "");
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "y"}, {"2", "z"}}));
    table.removeTuple(1, out);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "y"}}));
    EXPECT_EQ(table[0].getSize(), 1);
    EXPECT_EQ(table[1].getSize(), 1);
}

TEST_F(RelationRemoveTuple, PositionOutsideRowsPrintsMessageAndChangesNothing) {
    const Relation twoByFive =
        makeTable("T", {"a", "b"}, {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}});
    const Relation fiveByThree = makeTable(
        "U", {"a", "b", "c", "d", "e"},
        {{"0", "0", "0", "0", "0"}, {"1", "1", "1", "1", "1"}, {"2", "2", "2", "2", "2"}});
    struct Case {
        const Relation& table;
        int32_t position;
    };
    // A five-column table of three rows must be bounded by its rows, not its columns.
    for (const Case& c : {Case{twoByFive, 5}, Case{twoByFive, -1}, Case{fiveByThree, 3},
                          Case{fiveByThree, 4}, Case{fiveByThree, -1}}) {
        Relation table = c.table;
        EXPECT_EQ(printed([&] {
                      table.removeTuple(c.position, out);
                      out << "|";
                  }),
                  boundsMessage + "|")
            << c.table.getTableName() << " position " << c.position;
        EXPECT_EQ(dump(table), dump(c.table));
    }

    Relation table = twoByFive;
    EXPECT_EQ(printed([&] { table.removeTuple(4, out); }), "");
    EXPECT_EQ(rowsOf(table).back(), (Row{"3", "3"}));
    EXPECT_EQ(table[0].getSize(), 4);
}

TEST_F(RelationInsertFromRelation, AppendsEveryRowInOrder) {
    Relation table = makeTable("T", {"a", "b"}, {{"1", "x"}});
    // Only names are compared: type texts, key flags and lengths may differ.
    Relation other("Other", {Attribute("a", "INTEGER", true, 0), Attribute("b", "CHAR", false, 3)});
    other.insertTuple({"2", "y"}, out);
    other.insertTuple({"3", "z"}, out);
    EXPECT_EQ(printed([&] { table.insertFromRelation(other, out); }), "");
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "x"}, {"2", "y"}, {"3", "z"}}));
    EXPECT_EQ(table[0].getType(), "VARCHAR");
    EXPECT_EQ(other.getTuple(0), (Row{"2", "y"}));
}

TEST_F(RelationInsertFromRelation, CopyOfItselfDoublesEveryColumn) {
    Relation table = makeTable("T", {"a", "b"}, {{"1", "x"}, {"2", "y"}});
    table.insertFromRelation(table, out);
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "x"}, {"2", "y"}, {"1", "x"}, {"2", "y"}}));
}

TEST_F(RelationInsertFromRelation, RefusesOtherShapes) {
    const Relation original = makeTable("T", {"a", "b"}, {{"1", "x"}});
    struct Case {
        Relation other;
        std::string message;
    };
    const Case cases[] = {
        {makeTable("O", {"b", "a"}, {{"2", "y"}}), attributesMessage},
        {makeTable("O", {"a", "c"}, {{"2", "y"}}), attributesMessage},
        // The column count is tested first, even when the common names agree.
        {makeTable("O", {"a", "b", "c"}, {{"2", "y", "z"}}), sizesMessage},
        {makeTable("O", {"a"}, {{"2"}}), sizesMessage},
    };
    for (const Case& c : cases) {
        Relation table = original;
        EXPECT_EQ(printed([&] { table.insertFromRelation(c.other, out); }), c.message)
            << dump(c.other);
        EXPECT_EQ(dump(table), dump(original));
    }
}

TEST_F(RelationColumns, LookupGivesFirstMatchInsideTheTable) {
    std::vector<Attribute> columns{Attribute("Name", "VARCHAR", true),
                                   Attribute("Name", "INTEGER", false, 0)};
    Relation table("T", columns);
    Attribute* found = nullptr;
    EXPECT_EQ(printed([&] { found = table.getAttributeByName("Name", out); }), "");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->isKey());
    found->setName("First");
    found->addCell("through the reference");
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"First", "Name"}));
    EXPECT_EQ(table[0].getValues(), (std::vector<std::string>{"through the reference"}));
}

TEST_F(RelationColumns, LookupOfMissingNamePrintsMessageAndGivesNone) {
    Relation table = makeTable("T", {"Name"});
    Attribute sentinel;
    Attribute* found = &sentinel;
    for (const char* name : {"name", "Name ", "", "Other"}) {
        EXPECT_EQ(printed([&] { found = table.getAttributeByName(name, out); }), lookupMessage)
            << '"' << name << '"';
        EXPECT_EQ(found, nullptr);
    }
}

TEST_F(RelationColumns, RenameAttribute) {
    Relation table = makeTable("T", {"Name", "Age", "Name"}, {{"a", "1", "b"}});
    EXPECT_EQ(printed([&] { table.renameAttribute("Name", "Alias", out); }), "");
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"Alias", "Age", "Name"}));
    // No check that the new name is free.
    table.renameAttribute("Age", "Alias", out);
    EXPECT_EQ(table.getAttributeNames(), (std::vector<std::string>{"Alias", "Alias", "Name"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"a", "1", "b"}}));

    const std::string before = dump(table);
    EXPECT_EQ(printed([&] { table.renameAttribute("Missing", "X", out); }), lookupMessage);
    EXPECT_EQ(dump(table), before);
}

TEST(Relation, CopiesAndHandedOutColumnsAreIndependent) {
    std::ostringstream out;  // nothing is printed: the rows fit
    const Relation original = makeTable("T", {"a", "b"}, {{"1", "x"}});
    const std::string before = dump(original);

    Relation copy = original;
    copy.insertTuple({"2", "y"}, out);
    copy.setTableName("Copy");
    copy.renameAttribute("a", "z", out);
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
