#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// What an emulated CASIO FP-500/FP-600/FP-700 holds: its identity, its clock and counters, and
// the fiscal memory (Z reports, header changes, faults). Texts are the printer's bytes
// (code page 1253). Loaded from and saved to JSON fixtures; the block layouts that the printer
// sends for each record are made here too.

enum class PrinterModel {
    FP500,  // also the FP-600: 86-character Z blocks
    FP700,  // 126-character Z blocks with a second signature
};

QString ModelName(PrinterModel model);
std::optional<PrinterModel> ModelFromName(const QString& name);

// Printer stamps carry no zone and no seconds; kept as UTC so that no daylight-saving gap bites.
QDateTime MakeStamp(int year, int month, int day, int hour, int minute);
// "YYYY-MM-DD HH:MM"; an invalid stamp on a bad text.
QDateTime ParseStamp(const QString& text);
QString StampText(const QDateTime& stamp);

struct ZReportRecord {
    int ZNo = 0;
    QDateTime Stamp;   // date and time as the block holds them, before the one-hour flag
    int HourFlag = 0;  // 2 puts the time one hour later
    QByteArray Signature;
    QByteArray Signature2;  // FP-700 only
    int Counter5 = 0;       // FP-700 only
    int GPN = 0;
    int Counter1 = 0;
    int Disconnections = 0;
    int Counter3 = 0;
    int Counter4 = 0;
    QByteArray Spare = "0000";  // FP-500 positions 55-58
    QByteArray Tail = "00";     // last two positions
    QByteArray Raw;             // when not empty, sent as the whole block instead

    bool operator==(const ZReportRecord&) const = default;
};

struct HeaderChangeRecord {
    int ZNo = 0;
    int Count = 0;
    std::array<QByteArray, 6> Lines;  // each sent cut or padded to 24 characters
    QByteArray Tail = "00";
    QByteArray Raw;

    bool operator==(const HeaderChangeRecord&) const = default;
};

struct FaultRecord {
    int ZNo = 0;
    QByteArray Info = "0000000000000000";  // positions 5-20
    int FaultCount = 0;
    int InterventionCount = 0;
    int ThirdCount = 0;
    QByteArray Tail = "00";
    QByteArray Raw;

    bool operator==(const FaultRecord&) const = default;
};

// One signature of the running fiscal day, as the signature answer reports it.
struct DaySignature {
    QByteArray Signature;
    QDateTime Stamp;
    int HourFlag = 0;
    int DayNumber = 0;
    int TotalNumber = 0;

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
    PrinterModel Model = PrinterModel::FP500;
    QByteArray SerialNumber;  // 11 characters
    QDateTime Clock;          // the printer's own date and time
    int ClockHourFlag = 0;
    bool CmosReset = false;
    // Slot digits (0-9) of the last sign, Z and header commands the printer carried out.
    int SignSlot = 0;
    int ZSlot = 0;
    int HeaderSlot = 0;
    int TotalSignatures = 0;
    std::vector<DaySignature> DaySignatures;
    QByteArray StatusTail = "0000";  // status positions 26-29
    QByteArray StatusRaw;            // when not empty, the whole status answer instead

    std::vector<ZReportRecord> ZReports;  // ascending Z numbers
    std::vector<HeaderChangeRecord> HeaderChanges;
    std::vector<FaultRecord> Faults;

    int LastZ() const { return ZReports.empty() ? 0 : ZReports.back().ZNo; }
    const ZReportRecord* FindZ(int zNo) const;

    int ZBlockLength() const;
    QByteArray ZBlock(const ZReportRecord& record) const;
    static QByteArray HeaderBlock(const HeaderChangeRecord& record);
    static QByteArray FaultBlock(const FaultRecord& record);
    // The Z blocks of the records numbered fromZ to toZ that exist, in order.
    QByteArray ZBlocks(int fromZ, int toZ) const;
    QByteArray HeaderBlocks() const;
    QByteArray FaultBlocks() const;

    // The answer to the status command (29 characters).
    QByteArray StatusAnswer() const;
    // The signature answer (67 characters) for one signature; positions 64-67 carry the day's
    // count.
    QByteArray SignatureAnswer(const DaySignature& signature) const;

    // Empty when the memory can be laid out in blocks; otherwise what is wrong.
    QString Check() const;

    // JSON fixtures. Signatures are text when they are plain ASCII, hex otherwise.
    static std::optional<FiscalMemory> FromJson(const QByteArray& json, QString* error = nullptr);
    QByteArray ToJson() const;
    static std::optional<FiscalMemory> Load(const QString& path, QString* error = nullptr);
    // A fixture built into the library (emulator/fixtures), by its base name: "fp500-small".
    static std::optional<FiscalMemory> LoadBuiltIn(const QString& name, QString* error = nullptr);
    static QStringList BuiltInNames();

    bool operator==(const FiscalMemory&) const = default;
};

// Greek text to and from code page 1253 (letters, ASCII; anything else becomes '?').
QByteArray ToCp1253(const QString& text);
QString FromCp1253(const QByteArray& bytes);
// True when every byte decodes to a character that encodes back to the same byte.
bool IsPlainCp1253(const QByteArray& bytes);
