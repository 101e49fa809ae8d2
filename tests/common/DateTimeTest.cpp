#include <gtest/gtest.h>

#include "common/DateTime.h"

using namespace korvalen;

namespace {

TEST(DateTimeTest, CountsDaysFromTheEndOf1899) {
    EXPECT_EQ(encodeDateTime({1899, 12, 30, 0, 0, 0}).value(), 0.0);
    EXPECT_EQ(encodeDateTime({1900, 1, 1, 0, 0, 0}).value(), 2.0);
    EXPECT_DOUBLE_EQ(encodeDateTime({2024, 3, 5, 12, 0, 0}).value(), 45356.5);
    EXPECT_FALSE(encodeDateTime({2024, 2, 30, 0, 0, 0}).has_value());
    EXPECT_FALSE(encodeDateTime({2024, 2, 3, 24, 0, 0}).has_value());
}

TEST(DateTimeTest, FormatsWithTheProgramsTokens) {
    const DateTime t = encodeDateTime({2024, 3, 5, 23, 7, 9}).value();
    EXPECT_EQ(formatDateTime("DD/MM/YYYY HH:NN", t), "05/03/2024 23:07");
    EXPECT_EQ(formatDateTime("YYMMDDHHNN", t), "2403052307");
    EXPECT_EQ(formatDateTime("YYMMDDHHNN", 0.0), "9912300000");
    EXPECT_EQ(formatDateTime("HH:NN:SS", t + OneHour), "00:07:09");
}

}  // namespace
