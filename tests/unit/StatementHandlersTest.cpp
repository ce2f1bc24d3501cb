#include <gtest/gtest.h>

#include <iterator>

#include "language/Grammar.h"
#include "statements/StatementHandlers.h"

// The dispatcher runs statements()[i] with the i-th binding's handler, so
// the two tables must list the statements in one order.
TEST(StatementHandlers, BindEveryStatementInTheTablesOrder) {
    const auto table = statements();
    ASSERT_EQ(table.size(), std::size(statementBindings));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(statementBindings[i].keyword, table[i].keyword) << i;
        EXPECT_NE(statementBindings[i].handler, nullptr) << table[i].keyword;
    }
}
