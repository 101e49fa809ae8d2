#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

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

// In a zone three hours off UTC, a clock read in UTC, or with the day or month off by one, lands
// hours or days away from what Qt calls the local time.
TEST(DateTimeTest, NowIsTheLocalTime) {
    const char* savedZone = std::getenv("TZ");
    const std::string restore = savedZone ? savedZone : "";
    ::setenv("TZ", "KRV-3", 1);  // a plain offset: no zone data needed
    ::tzset();
    const QDateTime local = QDateTime::currentDateTime();
    const DateTime ours = now();
    const auto p = decodeDateTime(ours);
    const QDateTime decoded(QDate(p.year, p.month, p.day),
                            QTime(p.hour, p.minute, p.second, p.millisecond));
    EXPECT_LE(std::llabs(decoded.msecsTo(local)), 2'000)
        << decoded.toString(Qt::ISODateWithMs).toStdString();
    if (savedZone)
        ::setenv("TZ", restore.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
