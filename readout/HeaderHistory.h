#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "device/Records.h"

namespace korvalen {

// One header of the business and the Z reports it stood over: the header-change record that set
// it took effect at its Z, and it held until the Z before the next change.
struct HeaderPeriod {
    std::int32_t firstZ = 0;
    std::int32_t lastZ = 0;
    std::int32_t changeCount = 0;                     // the record's count of header changes so far
    std::array<QByteArray, HeaderLineCount> lines{};  // the printer's bytes, padded

    bool operator==(const HeaderPeriod&) const = default;
};

// The headers through time from the header-change records, in ascending order of Z: a later
// record for the same Z replaces an earlier one (as the rows take its count); the last header
// holds to `lastZ` (the printer's last Z), or to its own Z when that is later.
std::vector<HeaderPeriod> headerHistoryOf(const std::vector<HeaderChangeRecord>& records,
                                          std::int32_t lastZ);

// The six lines decoded from code page 1253, without the blanks that pad them.
QStringList headerLinesShown(const HeaderPeriod& period);
// The header as one line: its non-empty lines joined by " · ".
QString headerOneLine(const HeaderPeriod& period);
// The tax number the header prints after «ΑΦΜ» (or «Α.Φ.Μ.»): its 9 digits; empty when none.
QString headerTaxNumber(const HeaderPeriod& period);
// «Ζ 1–428», «Ζ 429».
QString headerRangeText(const HeaderPeriod& period);

}  // namespace korvalen
