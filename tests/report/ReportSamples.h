/*
 * Builds made-up input for report tests: rows of Z reports that depend only on the row index, and
 * an AuditReport assembled from them with fixed device details and a fixed report time, so
 * repeated runs give the same data.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "common/DateTime.h"
#include "readout/AuditReport.h"

namespace korvalen {

// The date must be one that exists, since the result is dereferenced without a test.
inline DateTime at(int year, int month, int day, int hour, int minute) {
    return *encodeDateTime({year, month, day, hour, minute, 0, 0});
}

// A clean memory of `count` Z reports, a day apart from 1 March 2024 at 21:30, with signatures
// of 40 characters as the printer gives them.
inline std::vector<ZRow> cleanRows(int count, bool secondSignature) {
    std::vector<ZRow> rows;
    for (int i = 0; i < count; ++i) {
        ZRow row;
        row.id = i + 1;
        row.madeAt = at(2024, 3, 1, 21, 30) + i;
        row.number = i + 1;
        row.generalNumber = 1000 + 13 * i;
        // The product wraps at 64 bits, so it has at most 16 hex digits; row 0 gives 24 C's, then
        // 9E3779B97F4A7C15.
        row.signature = QByteArray::number(0x9E3779B97F4A7C15ull * unsigned(i + 1), 16)
                     .toUpper()
                     .rightJustified(40, 'C');
        if (secondSignature) row.secondSignature = QByteArray(40, 'A' + char(i % 6));
        row.counts = {.faults = i / 1000, .headerChanges = 1};
        rows.push_back(row);
    }
    return rows;
}

inline AuditReport sampleReport(std::vector<ZRow> rows, bool fp700) {
    return makeAuditReport(fp700 ? PrinterType::CasioFp700 : PrinterType::CasioFp500,
                           "CAS70012345 ", QStringLiteral("COM3:"), at(2025, 1, 15, 9, 41),
                           std::move(rows));
}

}  // namespace korvalen
