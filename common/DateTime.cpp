/*
 * Converts between calendar parts and a day count held in a double, formats such values, and
 * supplies the current time. Encoding checks the parts and adds the time of day as a fraction;
 * decoding works in whole milliseconds, and formatting builds on decoding. now() asks the
 * replaceable source if one is set and the C library otherwise.
 */
#include "common/DateTime.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace korvalen {

namespace {

const QDate DayZero(1899, 12, 30);
constexpr qint64 MillisecondsPerDay = 86'400'000;

// A function-local static is built on first use, so it is ready however early now() is called. No
// lock guards it: replace the source only while no other thread asks for the time.
std::function<DateTime()>& nowSource() {
    static std::function<DateTime()> source;
    return source;
}

// The C library's local time: QDateTime looks at the zone file on every call, which costs tens
// of microseconds in each answered frame of a read.
DateTime systemNow() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm local{};
#ifdef Q_OS_WIN
    localtime_s(&local, &now.tv_sec);
#else
    localtime_r(&now.tv_sec, &local);
#endif
    // The C library counts years from 1900 and months from 0. Seconds are capped because
    // encodeDateTime refuses 60, and the fallback of 0.0 would then replace the time.
    const DateTimeParts parts{local.tm_year + 1900,
                              local.tm_mon + 1,
                              local.tm_mday,
                              local.tm_hour,
                              local.tm_min,
                              std::min(local.tm_sec, 59),  // a leap second holds at :59
                              int(now.tv_nsec / 1'000'000)};
    return encodeDateTime(parts).value_or(0.0);
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

}  // namespace

std::optional<DateTime> encodeDateTime(const DateTimeParts& p) {
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid() || !QTime::isValid(p.hour, p.minute, p.second, p.millisecond))
        return std::nullopt;
    const qint64 timeMs = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    // Noon on 1 January 1900 is 2 days after day zero plus 43,200,000 of 86,400,000 ms, which
    // gives 2.5.
    return double(DayZero.daysTo(date)) + double(timeMs) / MillisecondsPerDay;
}

DateTimeParts decodeDateTime(DateTime value) {
    // Negative values count whole days back and the fraction forward, as the day count always did.
    qint64 totalMs = std::llround(value * MillisecondsPerDay);
    // The total was rounded before this split, so a time less than half a millisecond short of
    // midnight carries into the next day instead of reading as hour 24. For 2.5 the total of
    // 216,000,000 ms gives 2 days and 43,200,000 ms, which is 12:00.
    qint64 days = totalMs / MillisecondsPerDay;
    qint64 timeMs = totalMs % MillisecondsPerDay;
    if (value < 0) {
        // For -1.25 this gives day -1 and a quarter day forward: 29 December 1899, 06:00.
        days = static_cast<qint64>(std::trunc(value));
        timeMs = std::llround(std::fabs(value - double(days)) * MillisecondsPerDay);
        if (timeMs >= MillisecondsPerDay) {
            timeMs -= MillisecondsPerDay;
            --days;
        }
    }
    const QDate date = DayZero.addDays(days);
    DateTimeParts p;
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    p.hour = int(timeMs / 3'600'000);
    p.minute = int(timeMs / 60'000 % 60);
    p.second = int(timeMs / 1000 % 60);
    p.millisecond = int(timeMs % 1000);
    return p;
}

QString formatDateTime(const QString& format, DateTime value) {
    const DateTimeParts p = decodeDateTime(value);
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        // The longer token must be tried before YY, or the year 2024 would come out as "2424".
        // Tokens are case-sensitive, and minutes are NN because MM is the month.
        if (rest.startsWith(u"YYYY")) {
            out += QString::number(p.year).rightJustified(4, u'0');
            i += 4;
        } else if (rest.startsWith(u"YY")) {
            out += twoDigits(p.year % 100);
            i += 2;
        } else if (rest.startsWith(u"MM")) {
            out += twoDigits(p.month);
            i += 2;
        } else if (rest.startsWith(u"DD")) {
            out += twoDigits(p.day);
            i += 2;
        } else if (rest.startsWith(u"HH")) {
            out += twoDigits(p.hour);
            i += 2;
        } else if (rest.startsWith(u"NN")) {
            out += twoDigits(p.minute);
            i += 2;
        } else if (rest.startsWith(u"SS")) {
            out += twoDigits(p.second);
            i += 2;
        } else {
            // Anything that starts no token is copied one character at a time, a single Y
            // included.
            out += format[i++];
        }
    }
    return out;
}

DateTime now() {
    return nowSource() ? nowSource()() : systemNow();
}

void setNowSource(std::function<DateTime()> source) {
    nowSource() = std::move(source);
}

}  // namespace korvalen
