// The parsed statement records' defaults, and what CREATE TABLE stores that
// the console never shows: key flags and the declared lengths of non-VARCHAR
// columns.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CaptureOutput.h"
#include "engine/DBEngine.h"
#include "io/FileSystem.h"
#include "language/Tokenizer.h"
#include "statements/CreateStatement.h"
#include "statements/ParsedRecords.h"
#include "statements/Session.h"

namespace {

TEST(ParserRecords, DefaultsAreTilde) {
    PAttribute attribute;
    EXPECT_EQ(attribute.getPAttribute(), "~");
    EXPECT_EQ(attribute.getPAttributeType(), "~");
    EXPECT_FALSE(attribute.getPAttributeKey());
    EXPECT_EQ(attribute.getPAttributeSize(), 0);

    EXPECT_EQ(PRelation().getName(), "~");
    EXPECT_EQ(PRelation("Meals").getName(), "Meals");
    EXPECT_EQ(POperand().getPOperand(), "~");
    EXPECT_EQ(POp().getPOp(), "~");

    PComparison comparison;
    EXPECT_EQ(comparison.getLeft().getPOperand(), "~");
    EXPECT_EQ(comparison.getOp().getPOp(), "~");
    EXPECT_EQ(comparison.getRight().getPOperand(), "~");
}

// Runs CREATE's handler on `statement` (the tokens after CREATE) in a fresh
// engine and gives the table it made, failing the test when it printed
// anything or made no table.
Relation created(const std::string& statement) {
    std::ostringstream out;
    SystemFiles files;
    DBEngine engine(files);
    CaptureOutput stray;
    Session session(out, files, false);
    TokenList args = splitTokens(statement);
    runCreate(args, engine, session);
    EXPECT_EQ(out.str() + stray.text(), "") << statement;
    std::vector<Relation> tables = engine.getRelations();
    if (tables.size() != 1) {
        ADD_FAILURE() << "no table made by: " << statement;
        return Relation("none");
    }
    return tables.front();
}

struct Column {
    std::string name;
    std::string type;
    bool key;
    int32_t length;
    bool operator==(const Column&) const = default;
};

std::vector<Column> columnsOf(const Relation& table) {
    std::vector<Column> columns;
    for (const Attribute& a : table.getAttributes()) {
        columns.push_back({a.getName(), a.getType(), a.isKey(), a.getLength()});
    }
    return columns;
}

TEST(CreateTableStores, KeyFlagsFromTheKeyClause) {
    struct Case {
        std::string statement;
        std::vector<bool> keys;
    };
    const Case cases[] = {
        {"TABLE T ( a INTEGER , b INTEGER ) ;", {false, false}},
        {"TABLE T ( a INTEGER , b INTEGER ) PRIMARY KEY ( b ) ;", {false, true}},
        {"TABLE T ( a INTEGER , b INTEGER ) PRIMARY KEY ( a , b ) ;", {true, true}},
        {"TABLE T ( a INTEGER , b INTEGER ) PRIMARY KEY ( a b ) ;", {true, true}},
        {"TABLE T ( a INTEGER , b INTEGER ) PRIMARY KEY ( , b ) ;", {false, true}},
        {"TABLE T ( a INTEGER , b INTEGER ) PRIMARY KEY ( zz ) ;", {false, false}},
        {"TABLE T ( a INTEGER , b INTEGER ) PRIMARY KEY a ;", {false, false}},
        {"TABLE T ( a INTEGER , b INTEGER ) PRIMARY ( a ) ;", {false, false}},
        // Every column of the name is marked; the "(" opening the key list is
        // compared like a name too.
        {"TABLE T ( a INTEGER , a CHAR(2) ) PRIMARY KEY ( a ) ;", {true, true}},
        // A name repeated in the key list, or among the columns in any order,
        // marks every column of it, and no other.
        {"TABLE T ( a INTEGER b INTEGER a INTEGER c INTEGER a INTEGER ) "
         "PRIMARY KEY ( a c a a ) ;",
         {true, false, true, true, true}},
        {"TABLE T ( b INTEGER a INTEGER b INTEGER ) PRIMARY KEY ( a , a , b ) ;",
         {true, true, true}},
        {"TABLE T ( ( INTEGER , b INTEGER ) PRIMARY KEY ( b ) ;", {true, true}},
    };
    for (const Case& c : cases) {
        std::vector<bool> keys;
        for (const Column& column : columnsOf(created(c.statement))) {
            keys.push_back(column.key);
        }
        EXPECT_EQ(keys, c.keys) << c.statement;
    }
}

TEST(CreateTableStores, TypeTextsAndLengths) {
    const Relation table = created(
        "TABLE Kinds ( a INTEGER b INTEGER(5) c CHAR(8) d VARCHAR(20 e VARCHAR(-3) f 16bits ) ;");
    EXPECT_EQ(table.getTableName(), "Kinds");
    const std::vector<Column> expected = {
        {"a", "INTEGER", false, 0},  {"b", "INTEGER", false, 5},  {"c", "CHAR", false, 8},
        {"d", "VARCHAR", false, 20}, {"e", "VARCHAR", false, -3}, {"f", "16bits", false, 16},
    };
    EXPECT_EQ(columnsOf(table), expected);
    EXPECT_EQ(table.columnCount(), 6);
}

}  // namespace
