// The comparison rule of conditions and joins: what reads as a number, how
// numbers and text compare, the order of a numeric column's cells, and the
// key equal numbers share.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "storage/Comparison.h"

namespace {

TEST(Comparison, WhatReadsAsANumber) {
    const struct {
        std::string_view text;
        bool number;
        bool longInteger = false;  // written as a number, an integer past 64 bits
    } cases[] = {
        {"0", true},
        {"-7", true},
        {"+7", true},
        {"007", true},
        {"35.5", true},
        {"-0.000", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"0009223372036854775807", true},
        {"9223372036854775808", false, true},  // an integer past 64 bits
        {"-9223372036854775809", false, true},
        {"99999999999999999999.5", true},  // a fraction may be as long as it likes
        {"", false},
        {"-", false},
        {"7.", false},
        {".5", false},
        {"1e3", false},
        {"1 2", false},
        {" 7", false},
        {"\"7\"", false},
        {"0x10", false},
        {"--7", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isNumber(c.text), c.number) << c.text;
        EXPECT_EQ(isWrittenAsNumber(c.text), c.number || c.longInteger) << c.text;
    }
}

TEST(Comparison, NumbersWhenBothNumericElseBytes) {
    const struct {
        std::string_view a;
        bool aNumeric;
        std::string_view b;
        bool bNumeric;
        int expected;
    } cases[] = {
        {"10", true, "9", true, 1},
        {"10", false, "9", true, -1},  // one side text: byte by byte
        {"10", true, "9", false, -1},
        {"007", true, "7", true, 0},
        {"7.0", true, "7", true, 0},
        {"-0", true, "0.00", true, 0},
        {"-2", true, "-10", true, 1},
        {"-1", true, "1", true, -1},
        {"0.05", true, "0.5", true, -1},
        {"0.5", true, "0.51", true, -1},
        {"1.5", true, "1.25", true, 1},
        {"-1.5", true, "-1.25", true, -1},
        {"99999999999999999999.1", true, "99999999999999999999.01", true, 1},
        {"abc", true, "7", true, 1},  // not a number: as text
        {"Ada", false, "Ada", false, 0},
        {"ada", false, "Ada", false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareValues(c.a, c.aNumeric, c.b, c.bNumeric), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(compareValues(c.b, c.bNumeric, c.a, c.aNumeric), -c.expected)
            << c.b << " " << c.a;
    }
}

TEST(Comparison, NumericColumnOrdersNumbersFirstThenText) {
    EXPECT_LT(orderCells("9", "10", true), 0);
    EXPECT_GT(orderCells("9", "10", false), 0);
    EXPECT_LT(orderCells("100", "abc", true), 0);
    EXPECT_GT(orderCells("", "-5", true), 0);
    EXPECT_LT(orderCells("abc", "abd", true), 0);
    EXPECT_EQ(orderCells("07", "7", true), 0);
    EXPECT_LT(orderCells("07", "7", false), 0);
}

TEST(Comparison, EqualNumbersShareOneKey) {
    std::string scratch;
    const struct {
        std::string_view text;
        std::string_view key;
    } cases[] = {
        {"7", "7"},     {"007", "7"},   {"+7", "7"},       {"7.000", "7"},
        {"-0", "0"},    {"0.0", "0"},   {"-0.50", "-0.5"}, {"000.25", "0.25"},
        {"abc", "abc"}, {"07x", "07x"}, {"", ""},          {"-12.30", "-12.3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberKey(c.text, scratch), c.key) << c.text;
    }
    // A number that is its own key is given back where it stands.
    const std::string_view own = "42";
    EXPECT_EQ(numberKey(own, scratch).data(), own.data());
}

}  // namespace
