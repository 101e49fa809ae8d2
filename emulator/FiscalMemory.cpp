#include "emulator/FiscalMemory.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// Code page 1253, bytes 0x80-0xFF; 0 marks a byte without a character.
constexpr char16_t Cp1253High[128] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0,      0x2030, 0,      0x2039, 0,      0,      0,      0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0,      0x203A, 0,      0,      0,      0,       // 98
    0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0,      0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F,  // B8
    0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397,  // C0
    0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F,  // C8
    0x03A0, 0x03A1, 0,      0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7,  // D0
    0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF,  // D8
    0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7,  // E0
    0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF,  // E8
    0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7,  // F0
    0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0,       // F8
};

QByteArray Digits(qint64 value, int width) {
    return QByteArray::number(value).rightJustified(width, '0');
}

QByteArray Fit(const QByteArray& text, int width, char fill) {
    return text.left(width).leftJustified(width, fill);
}

QByteArray StampDigits(const QDateTime& stamp) {
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    return Digits(d.year() % 100, 2) + Digits(d.month(), 2) + Digits(d.day(), 2) +
           Digits(t.hour(), 2) + Digits(t.minute(), 2);
}

bool Fits(qint64 value, int width) {
    qint64 limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    return value >= 0 && value < limit;
}

// Texts in fixtures: "name" holds the bytes as Latin-1 text, "nameHex" as hex digits.
QByteArray ReadBytes(const QJsonObject& object, const QString& name, const QByteArray& fallback,
                     QString* error) {
    if (object.contains(name + QStringLiteral("Hex"))) {
        const QString hex = object.value(name + QStringLiteral("Hex")).toString();
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        if (bytes.toHex().toUpper() != hex.toLatin1().toUpper() && error)
            *error = QStringLiteral("%1Hex is not a hex text").arg(name);
        return bytes;
    }
    if (object.contains(name)) {
        const QString text = object.value(name).toString();
        for (QChar c : text)
            if (c.unicode() > 0xFF && error)
                *error = QStringLiteral("%1 has characters beyond Latin-1; use %1Hex").arg(name);
        return text.toLatin1();
    }
    return fallback;
}

void WriteBytes(QJsonObject& object, const QString& name, const QByteArray& bytes) {
    bool plain = true;
    for (char c : bytes)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E) plain = false;
    if (plain)
        object.insert(name, QString::fromLatin1(bytes));
    else
        object.insert(name + QStringLiteral("Hex"), QString::fromLatin1(bytes.toHex().toUpper()));
}

// Header lines are Greek: kept as readable text when they are plain code page 1253.
QByteArray ReadLine(const QJsonValue& value, QString* error) {
    if (value.isObject()) {
        const QString hex = value.toObject().value(u"hex").toString();
        return QByteArray::fromHex(hex.toLatin1());
    }
    if (!value.isString() && error) *error = QStringLiteral("a header line is not a text");
    return ToCp1253(value.toString());
}

QJsonValue WriteLine(const QByteArray& line) {
    if (IsPlainCp1253(line)) return FromCp1253(line);
    return QJsonObject{{u"hex"_qs, QString::fromLatin1(line.toHex().toUpper())}};
}

int ReadInt(const QJsonObject& object, const QString& name, int fallback, QString* error) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined()) return fallback;
    if (!value.isDouble() && error) *error = QStringLiteral("%1 is not a number").arg(name);
    return value.toInt(fallback);
}

QDateTime ReadStamp(const QJsonObject& object, const QString& name, QString* error) {
    const QString text = object.value(name).toString();
    const QDateTime stamp = ParseStamp(text);
    if (!stamp.isValid() && error)
        *error = QStringLiteral("%1 \"%2\" is not YYYY-MM-DD HH:MM").arg(name, text);
    return stamp;
}

}  // namespace

QString ModelName(PrinterModel model) {
    return model == PrinterModel::FP700 ? QStringLiteral("FP-700") : QStringLiteral("FP-500");
}

std::optional<PrinterModel> ModelFromName(const QString& name) {
    const QString n = name.toUpper().remove(u'-').remove(u' ');
    if (n == u"FP500" || n == u"FP600") return PrinterModel::FP500;
    if (n == u"FP700") return PrinterModel::FP700;
    return std::nullopt;
}

QDateTime MakeStamp(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

QDateTime ParseStamp(const QString& text) {
    // Date and time apart: a local-time parse would refuse the hour that daylight saving skips.
    if (text.size() != 16 || text[10] != u' ') return {};
    const QDate date = QDate::fromString(text.left(10), u"yyyy-MM-dd");
    const QTime time = QTime::fromString(text.mid(11), u"HH:mm");
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, QTimeZone::utc());
}

QString StampText(const QDateTime& stamp) {
    return stamp.toString(u"yyyy-MM-dd HH:mm");
}

QByteArray ToCp1253(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes.append(char(u));
            continue;
        }
        char out = '?';
        for (int i = 0; i < 128; ++i)
            if (Cp1253High[i] == u) {
                out = char(0x80 + i);
                break;
            }
        bytes.append(out);
    }
    return bytes;
}

QString FromCp1253(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        const uchar u = uchar(b);
        if (u < 0x80)
            text.append(QChar(u));
        else
            text.append(Cp1253High[u - 0x80] ? QChar(Cp1253High[u - 0x80]) : QChar(0xFFFD));
    }
    return text;
}

bool IsPlainCp1253(const QByteArray& bytes) {
    for (char b : bytes) {
        const uchar u = uchar(b);
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && Cp1253High[u - 0x80] == 0)) return false;
    }
    return true;
}

const ZReportRecord* FiscalMemory::FindZ(int zNo) const {
    for (const ZReportRecord& record : ZReports)
        if (record.ZNo == zNo) return &record;
    return nullptr;
}

int FiscalMemory::ZBlockLength() const {
    return Model == PrinterModel::FP700 ? ZBlockLengthFP700 : ZBlockLengthFP500;
}

QByteArray FiscalMemory::ZBlock(const ZReportRecord& r) const {
    if (!r.Raw.isEmpty()) return r.Raw;
    QByteArray block = Digits(r.ZNo, 4) + StampDigits(r.Stamp) + Fit(r.Signature, 40, ' ');
    if (Model == PrinterModel::FP700)
        block += Fit(r.Signature2, 40, ' ') + Digits(r.Counter5, 4);  // 55-94, 95-98
    else
        block += Fit(r.Spare, 4, '0');  // 55-58
    block += Digits(r.GPN, 8) + Digits(r.Counter1, 4) + Digits(r.Disconnections, 4) +
             Digits(r.Counter3, 4) + Digits(r.Counter4, 4) + Digits(r.HourFlag, 2) +
             Fit(r.Tail, 2, '0');
    return block;
}

QByteArray FiscalMemory::HeaderBlock(const HeaderChangeRecord& r) {
    if (!r.Raw.isEmpty()) return r.Raw;
    QByteArray block = Digits(r.ZNo, 4) + Digits(r.Count, 2);
    for (const QByteArray& line : r.Lines) block += Fit(line, HeaderLineLength, ' ');
    return block + Fit(r.Tail, 2, '0');
}

QByteArray FiscalMemory::FaultBlock(const FaultRecord& r) {
    if (!r.Raw.isEmpty()) return r.Raw;
    return Digits(r.ZNo, 4) + Fit(r.Info, 16, '0') + Digits(r.FaultCount, 4) +
           Digits(r.InterventionCount, 4) + Digits(r.ThirdCount, 4) + Fit(r.Tail, 2, '0');
}

QByteArray FiscalMemory::ZBlocks(int fromZ, int toZ) const {
    QByteArray blocks;
    for (const ZReportRecord& record : ZReports)
        if (record.ZNo >= fromZ && record.ZNo <= toZ) blocks += ZBlock(record);
    return blocks;
}

QByteArray FiscalMemory::HeaderBlocks() const {
    QByteArray blocks;
    for (const HeaderChangeRecord& record : HeaderChanges) blocks += HeaderBlock(record);
    return blocks;
}

QByteArray FiscalMemory::FaultBlocks() const {
    QByteArray blocks;
    for (const FaultRecord& record : Faults) blocks += FaultBlock(record);
    return blocks;
}

QByteArray FiscalMemory::StatusAnswer() const {
    if (!StatusRaw.isEmpty()) return StatusRaw;
    const int day = int(DaySignatures.size());
    return QByteArray(CmosReset ? "1" : "0") + Digits(LastZ() % 10000, 4) + Digits(SignSlot, 1) +
           Digits(ZSlot, 1) + Digits(HeaderSlot, 1) + StampDigits(Clock) +
           Digits(ClockHourFlag, 1) + Digits(day, 6) + Fit(StatusTail, 4, '0');
}

QByteArray FiscalMemory::SignatureAnswer(const DaySignature& s) const {
    return Fit(s.Signature, 40, ' ') + StampDigits(s.Stamp) + Digits(s.DayNumber % 10000, 4) +
           Digits(s.TotalNumber % 100'000'000, 8) + Digits(s.HourFlag, 1) +
           Digits(qint64(DaySignatures.size()) % 10000, 4);
}

QString FiscalMemory::Check() const {
    if (SerialNumber.size() > 11) return QStringLiteral("serial number longer than 11 characters");
    if (!Clock.isValid()) return QStringLiteral("no clock");
    if (!Fits(ClockHourFlag, 1)) return QStringLiteral("clock hour flag is not one digit");
    for (int slot : {SignSlot, ZSlot, HeaderSlot})
        if (!Fits(slot, 1)) return QStringLiteral("a slot is not one digit");
    int previous = 0;
    for (const ZReportRecord& r : ZReports) {
        const QString where = QStringLiteral("Z %1: ").arg(r.ZNo);
        if (r.ZNo <= previous) return where + QStringLiteral("Z numbers must rise from 1");
        previous = r.ZNo;
        if (!r.Raw.isEmpty()) continue;
        if (!Fits(r.ZNo, 4)) return where + QStringLiteral("Z number beyond 4 digits");
        if (!r.Stamp.isValid()) return where + QStringLiteral("no date");
        if (r.Signature.size() > 40 || r.Signature2.size() > 40)
            return where + QStringLiteral("signature longer than 40 characters");
        if (!Fits(r.GPN, 8)) return where + QStringLiteral("GPN beyond 8 digits");
        for (int c : {r.Counter1, r.Disconnections, r.Counter3, r.Counter4, r.Counter5})
            if (!Fits(c, 4)) return where + QStringLiteral("counter beyond 4 digits");
        if (!Fits(r.HourFlag, 2)) return where + QStringLiteral("hour flag beyond 2 digits");
    }
    for (const HeaderChangeRecord& r : HeaderChanges) {
        if (!r.Raw.isEmpty()) continue;
        if (!Fits(r.ZNo, 4) || !Fits(r.Count, 2))
            return QStringLiteral("header change at Z %1: numbers too wide").arg(r.ZNo);
    }
    for (const FaultRecord& r : Faults) {
        if (!r.Raw.isEmpty()) continue;
        if (!Fits(r.ZNo, 4) || !Fits(r.FaultCount, 4) || !Fits(r.InterventionCount, 4) ||
            !Fits(r.ThirdCount, 4))
            return QStringLiteral("fault record at Z %1: numbers too wide").arg(r.ZNo);
    }
    return {};
}

std::optional<FiscalMemory> FiscalMemory::FromJson(const QByteArray& json, QString* error) {
    QString problem;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull() || !document.isObject()) {
        if (error) *error = parseError.errorString();
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    FiscalMemory m;
    const auto model = ModelFromName(root.value(u"model").toString());
    if (!model) problem = QStringLiteral("model must be FP-500, FP-600 or FP-700");
    m.Model = model.value_or(PrinterModel::FP500);
    m.SerialNumber = ReadBytes(root, u"serialNumber"_qs, {}, &problem);
    m.Clock = ReadStamp(root, u"clock"_qs, &problem);
    m.ClockHourFlag = ReadInt(root, u"clockHourFlag"_qs, 0, &problem);
    m.CmosReset = root.value(u"cmosReset").toBool(false);
    const QJsonObject slotDigits = root.value(u"slots").toObject();
    m.SignSlot = ReadInt(slotDigits, u"sign"_qs, 0, &problem);
    m.ZSlot = ReadInt(slotDigits, u"z"_qs, 0, &problem);
    m.HeaderSlot = ReadInt(slotDigits, u"header"_qs, 0, &problem);
    m.TotalSignatures = ReadInt(root, u"totalSignatures"_qs, 0, &problem);
    m.StatusTail = ReadBytes(root, u"statusTail"_qs, "0000", &problem);
    m.StatusRaw = ReadBytes(root, u"statusRaw"_qs, {}, &problem);

    for (const QJsonValue& value : root.value(u"daySignatures").toArray()) {
        const QJsonObject o = value.toObject();
        DaySignature s;
        s.Signature = ReadBytes(o, u"signature"_qs, {}, &problem);
        s.Stamp = ReadStamp(o, u"date"_qs, &problem);
        s.HourFlag = ReadInt(o, u"hourFlag"_qs, 0, &problem);
        s.DayNumber = ReadInt(o, u"day"_qs, int(m.DaySignatures.size()) + 1, &problem);
        s.TotalNumber = ReadInt(o, u"total"_qs, 0, &problem);
        m.DaySignatures.push_back(s);
    }
    for (const QJsonValue& value : root.value(u"zReports").toArray()) {
        const QJsonObject o = value.toObject();
        ZReportRecord r;
        r.ZNo = ReadInt(o, u"z"_qs, 0, &problem);
        r.Raw = ReadBytes(o, u"raw"_qs, {}, &problem);
        if (r.Raw.isEmpty()) r.Stamp = ReadStamp(o, u"date"_qs, &problem);
        r.HourFlag = ReadInt(o, u"hourFlag"_qs, 0, &problem);
        r.Signature = ReadBytes(o, u"signature"_qs, {}, &problem);
        r.Signature2 = ReadBytes(o, u"signature2"_qs, {}, &problem);
        r.Counter5 = ReadInt(o, u"counter5"_qs, 0, &problem);
        r.GPN = ReadInt(o, u"gpn"_qs, 0, &problem);
        r.Counter1 = ReadInt(o, u"counter1"_qs, 0, &problem);
        r.Disconnections = ReadInt(o, u"disconnections"_qs, 0, &problem);
        r.Counter3 = ReadInt(o, u"counter3"_qs, 0, &problem);
        r.Counter4 = ReadInt(o, u"counter4"_qs, 0, &problem);
        r.Spare = ReadBytes(o, u"spare"_qs, "0000", &problem);
        r.Tail = ReadBytes(o, u"tail"_qs, "00", &problem);
        m.ZReports.push_back(r);
    }
    for (const QJsonValue& value : root.value(u"headerChanges").toArray()) {
        const QJsonObject o = value.toObject();
        HeaderChangeRecord r;
        r.ZNo = ReadInt(o, u"z"_qs, 0, &problem);
        r.Count = ReadInt(o, u"count"_qs, 0, &problem);
        const QJsonArray lines = o.value(u"lines").toArray();
        if (lines.size() > 6) problem = QStringLiteral("more than six header lines");
        for (qsizetype i = 0; i < lines.size() && i < 6; ++i)
            r.Lines[size_t(i)] = ReadLine(lines[i], &problem);
        r.Tail = ReadBytes(o, u"tail"_qs, "00", &problem);
        r.Raw = ReadBytes(o, u"raw"_qs, {}, &problem);
        m.HeaderChanges.push_back(r);
    }
    for (const QJsonValue& value : root.value(u"faults").toArray()) {
        const QJsonObject o = value.toObject();
        FaultRecord r;
        r.ZNo = ReadInt(o, u"z"_qs, 0, &problem);
        r.Info = ReadBytes(o, u"info"_qs, r.Info, &problem);
        r.FaultCount = ReadInt(o, u"faults"_qs, 0, &problem);
        r.InterventionCount = ReadInt(o, u"interventions"_qs, 0, &problem);
        r.ThirdCount = ReadInt(o, u"third"_qs, 0, &problem);
        r.Tail = ReadBytes(o, u"tail"_qs, "00", &problem);
        r.Raw = ReadBytes(o, u"raw"_qs, {}, &problem);
        m.Faults.push_back(r);
    }
    if (problem.isEmpty()) problem = m.Check();
    if (!problem.isEmpty()) {
        if (error) *error = problem;
        return std::nullopt;
    }
    return m;
}

QByteArray FiscalMemory::ToJson() const {
    QJsonObject root;
    root.insert(u"model", ModelName(Model));
    WriteBytes(root, u"serialNumber"_qs, SerialNumber);
    root.insert(u"clock", StampText(Clock));
    root.insert(u"clockHourFlag", ClockHourFlag);
    root.insert(u"cmosReset", CmosReset);
    root.insert(u"slots",
                QJsonObject{{u"sign"_qs, SignSlot}, {u"z"_qs, ZSlot}, {u"header"_qs, HeaderSlot}});
    root.insert(u"totalSignatures", TotalSignatures);
    if (StatusTail != "0000") WriteBytes(root, u"statusTail"_qs, StatusTail);
    if (!StatusRaw.isEmpty()) WriteBytes(root, u"statusRaw"_qs, StatusRaw);

    QJsonArray day;
    for (const DaySignature& s : DaySignatures) {
        QJsonObject o;
        WriteBytes(o, u"signature"_qs, s.Signature);
        o.insert(u"date", StampText(s.Stamp));
        o.insert(u"hourFlag", s.HourFlag);
        o.insert(u"day", s.DayNumber);
        o.insert(u"total", s.TotalNumber);
        day.append(o);
    }
    root.insert(u"daySignatures", day);

    QJsonArray zReports;
    for (const ZReportRecord& r : ZReports) {
        QJsonObject o;
        o.insert(u"z", r.ZNo);
        if (!r.Raw.isEmpty()) {
            WriteBytes(o, u"raw"_qs, r.Raw);
            zReports.append(o);
            continue;
        }
        o.insert(u"date", StampText(r.Stamp));
        o.insert(u"hourFlag", r.HourFlag);
        WriteBytes(o, u"signature"_qs, r.Signature);
        if (Model == PrinterModel::FP700) {
            WriteBytes(o, u"signature2"_qs, r.Signature2);
            o.insert(u"counter5", r.Counter5);
        }
        o.insert(u"gpn", r.GPN);
        o.insert(u"counter1", r.Counter1);
        o.insert(u"disconnections", r.Disconnections);
        o.insert(u"counter3", r.Counter3);
        o.insert(u"counter4", r.Counter4);
        if (r.Spare != "0000") WriteBytes(o, u"spare"_qs, r.Spare);
        if (r.Tail != "00") WriteBytes(o, u"tail"_qs, r.Tail);
        zReports.append(o);
    }
    root.insert(u"zReports", zReports);

    QJsonArray headers;
    for (const HeaderChangeRecord& r : HeaderChanges) {
        QJsonObject o;
        o.insert(u"z", r.ZNo);
        o.insert(u"count", r.Count);
        QJsonArray lines;
        for (const QByteArray& line : r.Lines) lines.append(WriteLine(line));
        o.insert(u"lines", lines);
        if (r.Tail != "00") WriteBytes(o, u"tail"_qs, r.Tail);
        if (!r.Raw.isEmpty()) WriteBytes(o, u"raw"_qs, r.Raw);
        headers.append(o);
    }
    root.insert(u"headerChanges", headers);

    QJsonArray faults;
    for (const FaultRecord& r : Faults) {
        QJsonObject o;
        o.insert(u"z", r.ZNo);
        WriteBytes(o, u"info"_qs, r.Info);
        o.insert(u"faults", r.FaultCount);
        o.insert(u"interventions", r.InterventionCount);
        o.insert(u"third", r.ThirdCount);
        if (r.Tail != "00") WriteBytes(o, u"tail"_qs, r.Tail);
        if (!r.Raw.isEmpty()) WriteBytes(o, u"raw"_qs, r.Raw);
        faults.append(o);
    }
    root.insert(u"faults", faults);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<FiscalMemory> FiscalMemory::Load(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return std::nullopt;
    }
    QString problem;
    auto memory = FromJson(file.readAll(), &problem);
    if (!memory && error) *error = path + QStringLiteral(": ") + problem;
    return memory;
}

std::optional<FiscalMemory> FiscalMemory::LoadBuiltIn(const QString& name, QString* error) {
    return Load(QStringLiteral(":/emulator/fixtures/%1.json").arg(name), error);
}

QStringList FiscalMemory::BuiltInNames() {
    QStringList names;
    for (const QString& file :
         QDir(u":/emulator/fixtures"_qs).entryList({u"*.json"_qs}, QDir::Files, QDir::Name))
        names.append(file.chopped(5));
    return names;
}
