#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "common/Expected.h"

namespace korvalen::emu {

// What an emulated CASIO FP-500/FP-600/FP-700 holds: its identity, its clock and counters, and
// the fiscal memory (Z reports, header changes, faults). Texts are the printer's bytes
// (code page 1253). Loaded from and saved to JSON fixtures; the block layouts that the printer
// sends for each record are made here too.

enum class PrinterModel {
    FP500,  // also the FP-600: 86-character Z blocks
    FP700,  // 126-character Z blocks with a second signature
};

QString modelName(PrinterModel model);
std::optional<PrinterModel> modelFromName(const QString& name);

// Printer stamps carry no zone and no seconds; kept as UTC so that no daylight-saving gap bites.
QDateTime makeStamp(int year, int month, int day, int hour, int minute);
// "YYYY-MM-DD HH:MM"; an invalid stamp on a bad text.
QDateTime parseStamp(const QString& text);
QString stampText(const QDateTime& stamp);

struct ZReportRecord {
    int zNo = 0;
    QDateTime stamp;   // date and time as the block holds them, before the one-hour flag
    int hourFlag = 0;  // 2 puts the time one hour later
    QByteArray signature;
    QByteArray signature2;  // FP-700 only
    // FP-700 only, positions 95-98. What it counts is not known; generated memories put the
    // day's signed documents there.
    int counter5 = 0;
    // The 8-digit number («Γεν. ΔΦΣΣ.»). What it counts is not known; generated memories keep a
    // running total of signed documents in it.
    int gpn = 0;
    // The block's four 4-digit counters in block order; the second counts disconnections, what
    // the other three count is not known.
    int counter1 = 0;
    int disconnections = 0;
    int counter3 = 0;
    int counter4 = 0;
    QByteArray spare = "0000";  // FP-500 positions 55-58
    QByteArray tail = "00";     // last two positions
    QByteArray raw;             // when not empty, sent as the whole block instead

    bool operator==(const ZReportRecord&) const = default;
};

struct HeaderChangeRecord {
    int zNo = 0;
    int count = 0;
    std::array<QByteArray, 6> lines;  // each sent cut or padded to 24 characters
    QByteArray tail = "00";
    QByteArray raw;

    bool operator==(const HeaderChangeRecord&) const = default;
};

struct FaultRecord {
    int zNo = 0;
    QByteArray info = "0000000000000000";  // positions 5-20
    int faults = 0;
    int interventions = 0;
    int thirdCount = 0;  // the record's third count: what it counts is not known, never shown
    QByteArray tail = "00";
    QByteArray raw;

    bool operator==(const FaultRecord&) const = default;
};

// One signature of the running fiscal day, as the signature answer reports it.
struct DaySignature {
    QByteArray signature;
    QDateTime stamp;
    int hourFlag = 0;
    int dayNumber = 0;
    int totalNumber = 0;

    bool operator==(const DaySignature&) const = default;
};

inline constexpr int ZBlockLengthFP500 = 86;
inline constexpr int ZBlockLengthFP700 = 126;
inline constexpr int HeaderBlockLength = 152;
inline constexpr int FaultBlockLength = 34;
inline constexpr int HeaderLineLength = 24;
inline constexpr int StatusAnswerLength = 29;
inline constexpr int SignatureAnswerLength = 67;

struct FiscalMemory {
    PrinterModel model = PrinterModel::FP500;
    QByteArray serialNumber;  // 11 characters
    QDateTime clock;          // the printer's own date and time
    int clockHourFlag = 0;
    bool cmosReset = false;
    // Slot digits (0-9) of the last sign, Z and header commands the printer carried out.
    int signSlot = 0;
    int zSlot = 0;
    int headerSlot = 0;
    int totalSignatures = 0;
    std::vector<DaySignature> daySignatures;
    QByteArray statusTail = "0000";  // status positions 26-29
    QByteArray statusRaw;            // when not empty, the whole status answer instead

    std::vector<ZReportRecord> zReports;  // ascending Z numbers
    std::vector<HeaderChangeRecord> headerChanges;
    std::vector<FaultRecord> faults;

    int lastZ() const { return zReports.empty() ? 0 : zReports.back().zNo; }
    const ZReportRecord* findZ(int zNo) const;

    int zBlockLength() const;
    QByteArray zBlock(const ZReportRecord& record) const;
    static QByteArray headerBlock(const HeaderChangeRecord& record);
    static QByteArray faultBlock(const FaultRecord& record);
    // The Z blocks of the records numbered fromZ to toZ that exist, in order.
    QByteArray zBlocks(int fromZ, int toZ) const;
    QByteArray headerBlocks() const;
    QByteArray faultBlocks() const;

    // The answer to the status command (29 characters).
    QByteArray statusAnswer() const;
    // The signature answer (67 characters) for one signature; positions 64-67 carry the day's
    // count.
    QByteArray signatureAnswer(const DaySignature& signature) const;

    // Empty when the memory can be laid out in blocks; otherwise what is wrong.
    QString check() const;

    // JSON fixtures. Signatures are text when they are plain ASCII, hex otherwise. A fixture is
    // a regular file of at most MaxFixtureBytes; a field of the wrong type refuses it.
    static constexpr qint64 MaxFixtureBytes = 32 * 1024 * 1024;
    static Expected<FiscalMemory> fromJson(const QByteArray& json);
    QByteArray toJson() const;
    static Expected<FiscalMemory> load(const QString& path);
    // A fixture built into the library (emulator/fixtures), by its base name: "fp500-small".
    static Expected<FiscalMemory> loadBuiltIn(const QString& name);
    static QStringList builtInNames();

    bool operator==(const FiscalMemory&) const = default;
};

}  // namespace korvalen::emu
