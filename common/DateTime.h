#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace korvalen {

// A date-time counts days since 30 December 1899; the fraction is the time of day.
// 0 stands for a date not yet learnt.
using DateTime = double;

inline constexpr DateTime OneHour = 1.0 / 24.0;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Builds a date-time from its parts; nullopt when the parts do not name a real date and time.
std::optional<DateTime> encodeDateTime(const DateTimeParts& parts);
// Splits a date-time into its parts, rounded to the millisecond.
DateTimeParts decodeDateTime(DateTime value);

// Formats with the tokens YYYY, YY, MM, DD, HH, NN, SS; other characters are copied.
QString formatDateTime(const QString& format, DateTime value);

// Local date and time now; tests replace the source.
DateTime now();
void setNowSource(std::function<DateTime()> source);  // empty puts the system clock back

}  // namespace korvalen
