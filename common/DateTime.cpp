#include "common/DateTime.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

namespace {

const QDate DayZero(1899, 12, 30);
constexpr qint64 MillisecondsPerDay = 86'400'000;

std::function<TDateTime()>& NowSource() {
    static std::function<TDateTime()> source;
    return source;
}

TDateTime SystemNow() {
    const QDateTime now = QDateTime::currentDateTime();
    DateTimeParts parts{now.date().year(), now.date().month(),  now.date().day(),
                        now.time().hour(), now.time().minute(), now.time().second(),
                        now.time().msec()};
    return EncodeDateTime(parts).value_or(0.0);
}

QString TwoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}

}  // namespace

std::optional<TDateTime> EncodeDateTime(const DateTimeParts& p) {
    const QDate date(p.year, p.month, p.day);
    if (!date.isValid() || !QTime::isValid(p.hour, p.minute, p.second, p.millisecond))
        return std::nullopt;
    const qint64 timeMs = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    return double(DayZero.daysTo(date)) + double(timeMs) / MillisecondsPerDay;
}

DateTimeParts DecodeDateTime(TDateTime value) {
    // Negative values count whole days back and the fraction forward, as the day count always did.
    qint64 totalMs = std::llround(value * MillisecondsPerDay);
    qint64 days = totalMs / MillisecondsPerDay;
    qint64 timeMs = totalMs % MillisecondsPerDay;
    if (value < 0) {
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

QString FormatDateTime(const QString& format, TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        if (rest.startsWith(u"YYYY")) {
            out += QString::number(p.year).rightJustified(4, u'0');
            i += 4;
        } else if (rest.startsWith(u"YY")) {
            out += TwoDigits(p.year % 100);
            i += 2;
        } else if (rest.startsWith(u"MM")) {
            out += TwoDigits(p.month);
            i += 2;
        } else if (rest.startsWith(u"DD")) {
            out += TwoDigits(p.day);
            i += 2;
        } else if (rest.startsWith(u"HH")) {
            out += TwoDigits(p.hour);
            i += 2;
        } else if (rest.startsWith(u"NN")) {
            out += TwoDigits(p.minute);
            i += 2;
        } else if (rest.startsWith(u"SS")) {
            out += TwoDigits(p.second);
            i += 2;
        } else {
            out += format[i++];
        }
    }
    return out;
}

TDateTime Now() {
    return NowSource() ? NowSource()() : SystemNow();
}

void SetNowSource(std::function<TDateTime()> source) {
    NowSource() = std::move(source);
}
