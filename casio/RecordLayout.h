#pragma once

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "device/Records.h"
#include "link/CasioLink.h"

namespace korvalen {

// Fixed-width fields of the printer's answers and fiscal memory blocks. A layout is data: one
// table of 1-based positions per answer, read through fieldText(), so it can be laid beside the
// printer's bytes.

struct FieldSpan {
    int pos = 0;  // first character, 1-based; 0 for a field the layout does not have
    int len = 0;
};

// The field of the record that starts `start` characters into `text`. The part of a field past
// the end of a short answer is missing, so a field beyond the end reads as empty text.
inline QByteArray fieldText(const QByteArray& text, FieldSpan field, qsizetype start = 0) {
    if (field.len <= 0) return {};
    const qsizetype from = start + field.pos - 1;
    if (from < 0 || from >= text.size()) return {};
    return text.mid(from, field.len);
}

// A number in at least `width` digits, zero-filled on the left, as "%4.4d" writes it.
inline QByteArray zeroFilled(std::int32_t value, int width) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*d", width, static_cast<int>(value));
    return QByteArray(buffer, n);
}

// Answer to "S".
struct StatusLayout {
    FieldSpan fiscalFlag{1, 1};  // "1": the CMOS memory was reset
    FieldSpan lastZ{2, 4};
    FieldSpan signSlot{6, 1};
    FieldSpan zSlot{7, 1};
    FieldSpan headerSlot{8, 1};
    FieldSpan year{9, 2};
    FieldSpan month{11, 2};
    FieldSpan day{13, 2};
    FieldSpan hoursMinutes{15, 4};
    FieldSpan oneHourFlag{19, 1};
    FieldSpan dayCountMark{20, 6};  // "000000": no signature yet this fiscal day
};
inline constexpr StatusLayout StatusAnswer{};
inline constexpr const char NoDaySignatures[] = "000000";

// Answer to "T", "U" and "X".
struct SignatureLayout {
    qsizetype minLength = 64;  // through the one-hour flag and the byte after it
    FieldSpan signature{1, 40};
    FieldSpan year{41, 2};
    FieldSpan month{43, 2};
    FieldSpan day{45, 2};
    FieldSpan hoursMinutes{47, 4};
    FieldSpan daySignatures{51, 4};
    FieldSpan totalSignatures{55, 8};
    FieldSpan oneHourFlag{63, 1};
    FieldSpan dayCount{64, 4};  // the day's count, in the answer to "X0001"
    qsizetype dayCountMinLength = 67;
};
inline constexpr SignatureLayout SignatureAnswer{};

// One Z record in the answer to "I".
struct ZBlockLayout {
    const char* model;          // the model key of the printers that answer with this layout
    qsizetype length;           // characters per block in a range read
    qsizetype minBlockLength;   // shortest block that a range read decodes
    qsizetype minRecordLength;  // shortest answer to a single read that carries the date
    // A single read's answer shorter than minRecordLength: kept, with the caller's date, or
    // refused; the kept kind also clears the caller's signature before it asks.
    bool keepsShortSingleRecord;
    // A single read of the last Z when there is none yet counts as read.
    bool noZYetIsRead;
    FieldSpan zNo;
    FieldSpan year;
    FieldSpan month;
    FieldSpan day;
    FieldSpan hoursMinutes;
    FieldSpan ds;
    FieldSpan ds2;
    FieldSpan counter5;
    FieldSpan gpn;
    FieldSpan counter1;
    FieldSpan disconnections;
    FieldSpan counter3;
    FieldSpan counter4;
    FieldSpan oneHourFlag;
};

inline constexpr ZBlockLayout Fp500ZBlock{
    .model = "fp500",
    .length = 86,
    .minBlockLength = 86,
    .minRecordLength = 66,
    .keepsShortSingleRecord = false,
    .noZYetIsRead = true,
    .zNo = {1, 4},
    .year = {5, 2},
    .month = {7, 2},
    .day = {9, 2},
    .hoursMinutes = {11, 4},
    .ds = {15, 40},
    .ds2 = {},  // 55-58 are not decoded
    .counter5 = {},
    .gpn = {59, 8},
    .counter1 = {67, 4},
    .disconnections = {71, 4},
    .counter3 = {75, 4},
    .counter4 = {79, 4},
    .oneHourFlag = {83, 2},  // 85-86 are not decoded
};

inline constexpr ZBlockLayout Fp700ZBlock{
    .model = "fp700",
    .length = 126,
    .minBlockLength = 123,
    .minRecordLength = 106,
    .keepsShortSingleRecord = true,
    .noZYetIsRead = false,
    .zNo = {1, 4},
    .year = {5, 2},
    .month = {7, 2},
    .day = {9, 2},
    .hoursMinutes = {11, 4},
    .ds = {15, 40},
    .ds2 = {55, 40},
    .counter5 = {95, 4},
    .gpn = {99, 8},
    .counter1 = {107, 4},
    .disconnections = {111, 4},
    .counter3 = {115, 4},
    .counter4 = {119, 4},
    .oneHourFlag = {123, 2},  // 125-126 are not decoded
};

// A range read makes room for the longer of the two.
static_assert(std::max(Fp500ZBlock.length, Fp700ZBlock.length) == LongestZRecord);

// One header change in the answer to "L".
struct HeaderBlockLayout {
    qsizetype length = 152;
    FieldSpan zNo{1, 4};
    FieldSpan headerChanges{5, 2};
    FieldSpan firstLine{7, 24};  // six lines of 24 characters follow one another
    int lineCount = HeaderLineCount;

    // Line `index` (0 to 5): 7-30, 31-54, 55-78, 79-102, 103-126, 127-150.
    constexpr FieldSpan line(int index) const {
        return {firstLine.pos + index * firstLine.len, firstLine.len};
    }
};
inline constexpr HeaderBlockLayout HeaderBlock{};

// One fault or intervention record in the answer to "N".
struct FaultBlockLayout {
    qsizetype length = 34;
    FieldSpan zNo{1, 4};
    FieldSpan faults{21, 4};
    FieldSpan interventions{25, 4};
    FieldSpan thirdCount{29, 4};
};
inline constexpr FaultBlockLayout FaultBlock{};

}  // namespace korvalen
