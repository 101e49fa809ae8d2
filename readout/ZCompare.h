#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "casio/PrinterTypes.h"
#include "readout/ExportFile.h"
#include "readout/ZRow.h"

namespace korvalen {

enum class ZDifferenceKind {
    Field,               // a field with another value
    Missing,             // an earlier Z report the read now lacks
    MissingFromEarlier,  // a Z report read now, inside the earlier file's range, that it lacks
    ListedTwice,         // the earlier file has a Z report more often than the read now
    OutOfOrder,          // an earlier row after a row of a higher Z
};

// One way an earlier file differs from the read now.
struct ZDifference {
    ZDifferenceKind kind = ZDifferenceKind::Field;
    std::int32_t z = 0;
    int column = -1;  // a Field's column of the Z table
    QString earlier;  // a Field's values, as fieldShown gives them
    QString now;
    int nowRow = -1;  // the index of the row read now that this concerns; -1 for none
    bool operator==(const ZDifference&) const = default;
};

struct ZComparison {
    std::vector<ZDifference> differences;  // in ascending order of Z
    int newReports = 0;                    // Z reports read now after the earlier file's last one
};

// Compares the rows read now with an earlier file's, by Z (a Z that repeats is matched occurrence
// by occurrence), each field as the earlier file's kind writes it, byte for byte. A fiscal memory
// is only ever added to at its end: an earlier report that differs or is gone, or a report that
// the earlier file lacks at or before its last Z, means the earlier file was edited or came from
// another printer. Reports after its last Z are new.
ZComparison compareWithEarlier(const ExportFile& earlier, const std::vector<ZRow>& now);

// Why an earlier image cannot be compared with a read of the printer `type` with `serialNumber`
// (its padded field as the printer sends it): a sentence when the image is of another model or
// of another printer, nothing otherwise (an export names no printer).
std::optional<QString> earlierPrinterRefusal(const EarlierFile& earlier, PrinterType type,
                                             const QByteArray& serialNumber);

// A serial number as a line shows it: without the field's padding, control characters escaped.
QString serialNumberShown(const QByteArray& serialNumber);

// "compare: Z <n>: <field> <earlier> → <now>", "compare: Z <n>: missing",
// "compare: Z <n>: missing from EARLIER", "compare: Z <n>: listed twice in EARLIER" or
// "compare: Z <n>: out of order in EARLIER".
QString differenceLine(const ZDifference& difference);
// "compare: <k> differences, <m> new Z reports".
QString comparisonSummary(const ZComparison& comparison);

}  // namespace korvalen
