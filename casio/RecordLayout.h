#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstdio>

#include "device/Records.h"

// Fixed-width fields of the printer's answers and fiscal memory blocks. A layout is data: one
// table of 1-based positions per answer, read through FieldText, so it can be laid beside the
// printer's bytes.

struct FieldSpan {
    int Pos = 0;  // first character, 1-based; 0 for a field the layout does not have
    int Len = 0;
};

// The field of the record that starts `start` characters into `text`. The part of a field past
// the end of a short answer is missing, so a field beyond the end reads as empty text.
inline QByteArray FieldText(const QByteArray& text, FieldSpan field, qsizetype start = 0) {
    if (field.Len <= 0) return {};
    const qsizetype from = start + field.Pos - 1;
    if (from < 0 || from >= text.size()) return {};
    return text.mid(from, field.Len);
}

// A number in at least `width` digits, zero-filled on the left, as "%4.4d" writes it.
inline QByteArray ZeroFilled(std::int32_t value, int width) {
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%.*d", width, static_cast<int>(value));
    return QByteArray(buffer, n);
}

// Answer to "S".
struct StatusLayout {
    FieldSpan FiscalFlag{1, 1};  // "1": the CMOS memory was reset
    FieldSpan LastZ{2, 4};
    FieldSpan SignSlot{6, 1};
    FieldSpan ZSlot{7, 1};
    FieldSpan HeaderSlot{8, 1};
    FieldSpan Year{9, 2};
    FieldSpan Month{11, 2};
    FieldSpan Day{13, 2};
    FieldSpan HoursMinutes{15, 4};
    FieldSpan OneHourFlag{19, 1};
    FieldSpan DayCountMark{20, 6};  // "000000": no signature yet this fiscal day
};
inline constexpr StatusLayout StatusAnswer{};
inline constexpr const char NoDaySignatures[] = "000000";

// Answer to "T", "U" and "X".
struct SignatureLayout {
    qsizetype MinLength = 64;  // through the one-hour flag and the byte after it
    FieldSpan Signature{1, 40};
    FieldSpan Year{41, 2};
    FieldSpan Month{43, 2};
    FieldSpan Day{45, 2};
    FieldSpan HoursMinutes{47, 4};
    FieldSpan DaySignatures{51, 4};
    FieldSpan TotalSignatures{55, 8};
    FieldSpan OneHourFlag{63, 1};
    FieldSpan DayCount{64, 4};  // the day's count, in the answer to "X0001"
    qsizetype DayCountMinLength = 67;
};
inline constexpr SignatureLayout SignatureAnswer{};

// One Z record in the answer to "I".
struct ZBlockLayout {
    qsizetype Length;           // characters per block in a range read
    qsizetype MinBlockLength;   // shortest block that a range read decodes
    qsizetype MinRecordLength;  // single read: FP-500 refuses shorter, FP-700 keeps the date
    FieldSpan ZNo;
    FieldSpan Year;
    FieldSpan Month;
    FieldSpan Day;
    FieldSpan HoursMinutes;
    FieldSpan DS;
    FieldSpan DS2;
    FieldSpan Counter5;
    FieldSpan GPN;
    FieldSpan Counter1;
    FieldSpan DisconnectionCount;
    FieldSpan Counter3;
    FieldSpan Counter4;
    FieldSpan OneHourFlag;
};

inline constexpr ZBlockLayout Fp500ZBlock{
    .Length = 86,
    .MinBlockLength = 86,
    .MinRecordLength = 66,
    .ZNo = {1, 4},
    .Year = {5, 2},
    .Month = {7, 2},
    .Day = {9, 2},
    .HoursMinutes = {11, 4},
    .DS = {15, 40},
    .DS2 = {},  // 55-58 are not decoded
    .Counter5 = {},
    .GPN = {59, 8},
    .Counter1 = {67, 4},
    .DisconnectionCount = {71, 4},
    .Counter3 = {75, 4},
    .Counter4 = {79, 4},
    .OneHourFlag = {83, 2},  // 85-86 are not decoded
};

inline constexpr ZBlockLayout Fp700ZBlock{
    .Length = 126,
    .MinBlockLength = 123,
    .MinRecordLength = 106,
    .ZNo = {1, 4},
    .Year = {5, 2},
    .Month = {7, 2},
    .Day = {9, 2},
    .HoursMinutes = {11, 4},
    .DS = {15, 40},
    .DS2 = {55, 40},
    .Counter5 = {95, 4},
    .GPN = {99, 8},
    .Counter1 = {107, 4},
    .DisconnectionCount = {111, 4},
    .Counter3 = {115, 4},
    .Counter4 = {119, 4},
    .OneHourFlag = {123, 2},  // 125-126 are not decoded
};

// One header change in the answer to "L".
struct HeaderBlockLayout {
    qsizetype Length = 152;
    FieldSpan ZNo{1, 4};
    FieldSpan HeaderChangeCount{5, 2};
    FieldSpan FirstLine{7, 24};  // six lines of 24 characters follow one another
    int LineCount = 6;
};
inline constexpr HeaderBlockLayout HeaderBlock{};

// One fault or intervention record in the answer to "N".
struct FaultBlockLayout {
    qsizetype Length = 34;
    FieldSpan ZNo{1, 4};
    FieldSpan FaultCount{21, 4};
    FieldSpan InterventionCount{25, 4};
    FieldSpan ThirdCount{29, 4};
};
inline constexpr FaultBlockLayout FaultBlock{};

class TCasioFP500DM;

// Range read of Z records shared by both families; they differ only in the block layout.
bool ReadZRange(TCasioFP500DM& device, std::int32_t FromZ, std::int32_t ToZ, TZData& Records,
                const ZBlockLayout& layout);
