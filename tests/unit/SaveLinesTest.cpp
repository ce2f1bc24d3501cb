// The statement text of a save file's lines: a type token written for a
// column is read back as the type text and length it was written from, a
// CREATE TABLE line declares each column as it was made, and the lines are
// trusted to rebuild a table only when its names and cells are tokens.
#include <gtest/gtest.h>

#include <string>

#include "TestTables.h"
#include "storage/SaveLines.h"

namespace {

TEST(SaveLines, TypeTextsSayWhatTheirCellsHold) {
    const struct {
        std::string_view type;
        CellKind kind;
    } cases[] = {
        {"INTEGER", CellKind::integer},
        {"DECIMAL", CellKind::decimal},  // as CREATE TABLE keeps DECIMAL(5)
        {"DECIMAL(5)", CellKind::decimal},
        {"DECIMAL(123456789)", CellKind::decimal},
        {"DECIMAL(1234567890)", CellKind::text},
        {"VARCHAR", CellKind::text},
        {"VARCHAR(20)", CellKind::text},
        {"integer", CellKind::text},
        {"decimal", CellKind::text},
        {"DECIMAL()", CellKind::text},
        {"DECIMAL(0)", CellKind::text},
        {"DECIMAL(05)", CellKind::text},
        {"DECIMAL(x)", CellKind::text},
        {"DECIMAL(5", CellKind::text},
        {"DECIMALS", CellKind::text},
        {"INT", CellKind::text},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cellKindOf(c.type), c.kind) << c.type;
        EXPECT_EQ(isNumericType(c.type), c.kind != CellKind::text) << c.type;
    }
}

TEST(SaveLines, TypeTokensAreReadBackAsTheyWereWritten) {
    const struct {
        const char* type;
        int32_t length;
    } cases[] = {
        {"INTEGER", 0}, {"INTEGER", 5}, {"VARCHAR", 20},
        {"CHAR", -3},   {"", 4},        {"varchar", 2147483647},
    };
    for (const auto& c : cases) {
        std::string token;
        appendTypeToken(token, c.type, c.length);
        const std::optional<DeclaredType> read = readTypeToken(token);
        ASSERT_TRUE(read.has_value()) << token;
        EXPECT_EQ(read->type, c.type) << token;
        EXPECT_EQ(read->length, c.length) << token;
    }
    // A length cut short, out of range, or missing is no type.
    for (const char* token : {"VARCHAR", "VARCHAR()", "VARCHAR(2147483648)", "integer", "(x)"}) {
        EXPECT_FALSE(readTypeToken(token).has_value()) << token;
    }
    EXPECT_EQ(readTypeToken("VARCHAR(20")->length, 20);
}

TEST(SaveLines, CreateLinesDeclareEachColumnAsItWasMade) {
    const struct {
        Attribute column;
        const char* declared;
    } cases[] = {
        {Attribute("a", "INTEGER", false, 0), "a INTEGER"},
        {Attribute("a", "INTEGER", false, 5), "a INTEGER(5)"},
        {Attribute("a", "VARCHAR", false, 20), "a VARCHAR(20)"},
        {Attribute("a", "CHAR", false, -3), "a CHAR(-3)"},
        {Attribute("a", "", false, 4), "a (4)"},
        // The start-up tables' type text holds its length already.
        {Attribute("a", "VARCHAR(20)", false, 20), "a VARCHAR(20)"},
    };
    for (const auto& c : cases) {
        std::string line;
        appendCreateLine(line, Relation("T", {c.column}));
        EXPECT_EQ(line, "CREATE TABLE T ( " + std::string(c.declared) + " ) ;");
    }
    std::string keys;
    appendCreateLine(
        keys, Relation("T", {Attribute("k", "INTEGER", true, 0), Attribute("v", "CHAR", false, 1),
                             Attribute("j", "CHAR", true, 2)}));
    EXPECT_EQ(keys, "CREATE TABLE T ( k INTEGER , v CHAR(1) , j CHAR(2) ) PRIMARY KEY ( k , j ) ;");
}

TEST(SaveLines, LinesRebuildATableWhoseNamesAndCellsAreTokens) {
    const auto table = [](const char* column, const char* type, const Row& cells) {
        Attribute attribute(column, type, false, 0);
        for (const std::string& cell : cells) {
            attribute.addCell(cell);
        }
        return Relation("T", {attribute});
    };
    EXPECT_TRUE(linesRebuild(table("a", "VARCHAR", {"x", "", "\"q\"", "()"})));
    EXPECT_TRUE(linesRebuild(table("a", "INTEGER", {"1", "x\"y"})));
    EXPECT_TRUE(linesRebuild(Relation("T")));
    EXPECT_FALSE(linesRebuild(table("a", "VARCHAR", {"x", "Ice Cream"})));
    EXPECT_FALSE(linesRebuild(table("a", "VARCHAR", {"tab\there"})));
    EXPECT_FALSE(linesRebuild(table("Midnight Snack", "VARCHAR", {"x"})));
    EXPECT_FALSE(linesRebuild(table(",", "VARCHAR", {"x"})));
    EXPECT_FALSE(linesRebuild(table(")", "VARCHAR", {"x"})));
    EXPECT_FALSE(linesRebuild(table("a", "INTEGER", {"1", ""})));
    EXPECT_FALSE(linesRebuild(table("a", "INTEGER", {"\"1\""})));
}

}  // namespace
