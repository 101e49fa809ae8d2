#pragma once

#include <QByteArray>
#include <cstdint>

#include "common/DateTime.h"

namespace korvalen {

// What the printer's operations beyond the fiscal-memory read give back.

// The command that closes a document's block write and signs it; a "T" signature takes the slot
// of the day's last one again once the day has signatures past the last Z report.
enum class SignClosing { T, U };

// A signature the printer made: its answer to "T", "U" or "X".
struct DocumentSignature {
    QByteArray signature;
    std::int32_t daySignatures = 0;
    std::int32_t totalSignatures = 0;
    DateTime signedAt = 0;
    QByteArray serialNumber;  // the printer's, as the connection read it
    std::int32_t nextZ = 0;   // the Z report the signature belongs to
};

// A Z report as a single read ("I" for one Z) gives it.
struct ZReportFields {
    std::int32_t zNo = 0;
    DateTime zDateTime = 0;  // 0 when the answer was too short to carry the date
    QByteArray signature;
    QByteArray signature2;      // FP-700 only
    std::int32_t counter5 = 0;  // FP-700 only; what it counts is not known
    std::int32_t gpn = 0;
    QByteArray serialNumber;  // the printer's, as the connection read it
};

// Whether a Z report is issued after a gap of two days or more since the last one.
enum class ZReportGap {
    Refuse,  // the gap is reported as due and nothing is issued
    Issue,
};

struct ZReportIssue {
    bool due = false;  // the gap was there and nothing was issued
    ZReportFields report;
};

}  // namespace korvalen
