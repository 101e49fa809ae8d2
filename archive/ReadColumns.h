#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace korvalen {

// A stored time back as the reading machine had it: UTC text and the offset in seconds.
inline QDateTime storedTime(const QVariant& utc, const QVariant& offset) {
    QDateTime when = QDateTime::fromString(utc.toString(), Qt::ISODateWithMs);
    return when.isValid() ? when.toOffsetFromUtc(offset.toInt()) : when;
}

}  // namespace korvalen
