/*
 * Turns a fiscal memory into the fixed-width blocks and answers a printer sends, and converts it
 * to and from JSON fixtures. Loading bounds the file size, reads each object through Fields, which
 * collects the first problem in one shared string, and then runs check on the finished memory. The
 * layout methods do no checking of their own: they rely on check having refused numbers too wide
 * for their positions. A record with a non-empty raw text bypasses its layout, and most of its
 * checks too. Saving mirrors the reader's field names and leaves out several fields that hold
 * their defaults.
 */
#include "emulator/FiscalMemory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>
#include <limits>

#include "common/Cp1253.h"

namespace korvalen::emu {

namespace {

// Pads with zeros but never cuts: 7 at width 4 gives "0007", while 12345 gives all five digits and
// would shift every later position of a block. Callers therefore need a value that passed fits or
// was reduced by a modulo.
QByteArray digits(qint64 value, int width) {
    return QByteArray::number(value).rightJustified(width, '0');
}

// Always gives exactly width bytes, cutting on the right or padding on the right. Unlike digits,
// it loses the excess silently, which is why check refuses long signatures beforehand.
QByteArray fit(const QByteArray& text, int width, char fill) {
    return text.left(width).leftJustified(width, fill);
}

// Ten digits, YYMMDDhhmm: 2024-03-05 09:07 becomes "2403050907". The century is lost.
QByteArray stampDigits(const QDateTime& stamp) {
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    return digits(d.year() % 100, 2) + digits(d.month(), 2) + digits(d.day(), 2) +
           digits(t.hour(), 2) + digits(t.minute(), 2);
}

// The limit is ten to the power of width, so width 4 accepts 0 to 9999. Negative values are
// refused because their minus sign would land among the digits.
bool fits(qint64 value, int width) {
    qint64 limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    return value >= 0 && value < limit;
}

// The key tells the reader which form was used: printable ASCII goes under the name itself,
// anything else under the name with "Hex" added. Fields::bytes looks for the same two keys.
void writeBytes(QJsonObject& object, const QString& name, const QByteArray& bytes) {
    bool plain = true;
    for (char c : bytes)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E) plain = false;
    if (plain)
        object.insert(name, QString::fromLatin1(bytes));
    else
        object.insert(name + QStringLiteral("Hex"), QString::fromLatin1(bytes.toHex().toUpper()));
}

// A line becomes a JSON text when it is plain code page 1253, otherwise an object with a "hex"
// field. Fields::line tells the two apart by the JSON type.
QJsonValue writeLine(const QByteArray& line) {
    if (isPlainCp1253(line)) return decodeCp1253(line);
    return QJsonObject{{u"hex"_qs, QString::fromLatin1(line.toHex().toUpper())}};
}

// One object of a fixture, read field by field. A field of the wrong type is a problem named by
// its place in the fixture ("zReports[2].signature"); the first problem found is the one told.
class Fields {
  public:
    // The problem string is held by reference and shared with every nested Fields, so it must
    // outlive them all.
    Fields(const QJsonObject& object, const QString& path, QString& problem)
        : object_(object), path_(path), problem_(problem) {}

    QString name(const QString& field) const {
        return path_.isEmpty() ? field : path_ + u'.' + field;
    }
    void fail(const QString& text) {
        // Only the first problem is kept. Reading goes on with fallback or empty values
        // afterwards, so callers need not stop at each field and test the string once at the end.
        if (problem_.isEmpty()) problem_ = text;
    }

    // Texts in fixtures: "name" holds the bytes as Latin-1 text, "nameHex" as hex digits.
    QByteArray bytes(const QString& field, const QByteArray& fallback) {
        const QString hexField = field + QStringLiteral("Hex");
        // The hex form wins when both keys are present.
        if (object_.contains(hexField)) {
            const QString hex = text(hexField);
            const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
            // QByteArray::fromHex skips characters that are not hex digits, so the result is
            // encoded again and compared. "4G" decodes to one byte that encodes as "04", and an
            // odd count such as "ABC" comes back as "0ABC"; both are refused. Upper case on both
            // sides lets either case of digit pass.
            if (bytes.toHex().toUpper() != hex.toLatin1().toUpper())
                fail(QStringLiteral("%1 is not a hex text").arg(name(hexField)));
            return bytes;
        }
        if (!object_.contains(field)) return fallback;
        const QString value = text(field);
        // Checked before the conversion, since toLatin1 cannot represent characters above 0xFF and
        // would lose them.
        for (QChar c : value)
            if (c.unicode() > 0xFF) {
                fail(QStringLiteral("%1 has characters beyond Latin-1; use %2")
                         .arg(name(field), name(hexField)));
                break;
            }
        return value.toLatin1();
    }

    // A text field; empty, and a problem, when it holds anything else.
    QString text(const QString& field) {
        const QJsonValue value = object_.value(field);
        if (!value.isString() && !value.isUndefined())
            fail(QStringLiteral("%1 is not a text").arg(name(field)));
        return value.toString();
    }

    int number(const QString& field, int fallback) {
        const QJsonValue value = object_.value(field);
        // Only a missing field takes the fallback quietly. A JSON null counts as present and is
        // reported as a wrong type.
        if (value.isUndefined()) return fallback;
        const double number = value.toDouble();
        // JSON numbers arrive as doubles, so 3.5 and 1e10 both have to be caught here: the first
        // has a fraction and the second lies beyond int, where the cast below would be undefined.
        if (!value.isDouble() || number != std::floor(number) ||
            number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            fail(QStringLiteral("%1 is not a whole number").arg(name(field)));
            return fallback;
        }
        return int(number);
    }

    bool flag(const QString& field, bool fallback) {
        const QJsonValue value = object_.value(field);
        if (value.isUndefined()) return fallback;
        if (!value.isBool()) fail(QStringLiteral("%1 is not true or false").arg(name(field)));
        return value.toBool(fallback);
    }

    // A stamp has no fallback: a missing field reads as an empty text, which does not parse, and
    // so is a problem.
    QDateTime stamp(const QString& field) {
        const QString value = text(field);
        const QDateTime stamp = parseStamp(value);
        if (!stamp.isValid())
            fail(QStringLiteral("%1 \"%2\" is not YYYY-MM-DD HH:MM").arg(name(field), value));
        return stamp;
    }

    // An object field, empty when it is not there.
    QJsonObject object(const QString& field) {
        const QJsonValue value = object_.value(field);
        if (!value.isObject() && !value.isUndefined())
            fail(QStringLiteral("%1 is not an object").arg(name(field)));
        return value.toObject();
    }

    // An array field, empty when it is not there.
    QJsonArray array(const QString& field) {
        const QJsonValue value = object_.value(field);
        if (!value.isArray() && !value.isUndefined())
            fail(QStringLiteral("%1 is not a list").arg(name(field)));
        return value.toArray();
    }

    // The objects of an array field, each read with its own Fields.
    template <typename Read>
    void eachObject(const QString& field, Read read) {
        const QJsonArray items = array(field);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QString path = QStringLiteral("%1[%2]").arg(name(field)).arg(i);
            // An item of the wrong type is still read, as an empty object. Its own problem is
            // recorded first, so complaints about the fields it lacks do not replace it.
            if (!items[i].isObject()) fail(QStringLiteral("%1 is not an object").arg(path));
            Fields item(items[i].toObject(), path, problem_);
            read(item);
        }
    }

    // Header lines are Greek: kept as readable text when they are plain code page 1253.
    QByteArray line(const QJsonValue& value, const QString& path) {
        // The object form is the one writeLine makes for lines that are not plain code page 1253.
        if (value.isObject()) {
            Fields hex(value.toObject(), path, problem_);
            return QByteArray::fromHex(hex.text(QStringLiteral("hex")).toLatin1());
        }
        if (!value.isString()) fail(QStringLiteral("%1 is not a text").arg(path));
        return encodeCp1253(value.toString());
    }

  private:
    QJsonObject object_;
    QString path_;
    QString& problem_;
};

}  // namespace

QString modelName(PrinterModel model) {
    return model == PrinterModel::FP700 ? QStringLiteral("FP-700") : QStringLiteral("FP-500");
}

// Case, hyphens and spaces do not matter, so "fp 700" and "FP-700" are the same. An FP-600 is
// folded into FP500, so modelName gives it back as "FP-500" and a saved fixture no longer tells
// the two apart.
std::optional<PrinterModel> modelFromName(const QString& name) {
    const QString n = name.toUpper().remove(u'-').remove(u' ');
    if (n == u"FP500" || n == u"FP600") return PrinterModel::FP500;
    if (n == u"FP700") return PrinterModel::FP700;
    return std::nullopt;
}

QDateTime makeStamp(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

QDateTime parseStamp(const QString& text) {
    // Date and time apart: a local-time parse would refuse the hour that daylight saving skips.
    if (text.size() != 16 || text[10] != u' ') return {};
    const QDate date = QDate::fromString(text.left(10), u"yyyy-MM-dd");
    const QTime time = QTime::fromString(text.mid(11), u"HH:mm");
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time, QTimeZone::utc());
}

QString stampText(const QDateTime& stamp) {
    return stamp.toString(u"yyyy-MM-dd HH:mm");
}

// The pointer refers into zReports and is valid only until that vector is changed or destroyed.
// Null when no record has the number.
const ZReportRecord* FiscalMemory::findZ(int zNo) const {
    for (const ZReportRecord& record : zReports)
        if (record.zNo == zNo) return &record;
    return nullptr;
}

int FiscalMemory::zBlockLength() const {
    return model == PrinterModel::FP700 ? ZBlockLengthFP700 : ZBlockLengthFP500;
}

// The common start takes 4 + 10 + 40 = 54 positions. The FP-500 adds 4 spare ones and the FP-700
// adds 40 + 4, then both end with 28 more, giving 86 and 126. These sums must stay equal to the
// ZBlockLength constants when a field is changed.
QByteArray FiscalMemory::zBlock(const ZReportRecord& r) const {
    if (!r.raw.isEmpty()) return r.raw;
    QByteArray block = digits(r.zNo, 4) + stampDigits(r.stamp) + fit(r.signature, 40, ' ');
    if (model == PrinterModel::FP700)
        block += fit(r.signature2, 40, ' ') + digits(r.counter5, 4);  // 55-94, 95-98
    else
        block += fit(r.spare, 4, '0');  // 55-58
    block += digits(r.gpn, 8) + digits(r.counter1, 4) + digits(r.disconnections, 4) +
             digits(r.counter3, 4) + digits(r.counter4, 4) + digits(r.hourFlag, 2) +
             fit(r.tail, 2, '0');
    return block;
}

// The sum is 4 + 2 + 6 × 24 + 2 = 152, HeaderBlockLength. All six lines are laid out whatever
// count says, with unused ones as spaces.
QByteArray FiscalMemory::headerBlock(const HeaderChangeRecord& r) {
    if (!r.raw.isEmpty()) return r.raw;
    QByteArray block = digits(r.zNo, 4) + digits(r.count, 2);
    for (const QByteArray& line : r.lines) block += fit(line, HeaderLineLength, ' ');
    return block + fit(r.tail, 2, '0');
}

// The sum is 4 + 16 + 4 + 4 + 4 + 2 = 34, FaultBlockLength.
QByteArray FiscalMemory::faultBlock(const FaultRecord& r) {
    if (!r.raw.isEmpty()) return r.raw;
    return digits(r.zNo, 4) + fit(r.info, 16, '0') + digits(r.faults, 4) +
           digits(r.interventions, 4) + digits(r.thirdCount, 4) + fit(r.tail, 2, '0');
}

// Both ends are included. Numbers without a record leave no gap in the result, and a range with
// fromZ above toZ gives an empty one.
QByteArray FiscalMemory::zBlocks(int fromZ, int toZ) const {
    QByteArray blocks;
    for (const ZReportRecord& record : zReports)
        if (record.zNo >= fromZ && record.zNo <= toZ) blocks += zBlock(record);
    return blocks;
}

QByteArray FiscalMemory::headerBlocks() const {
    QByteArray blocks;
    for (const HeaderChangeRecord& record : headerChanges) blocks += headerBlock(record);
    return blocks;
}

QByteArray FiscalMemory::faultBlocks() const {
    QByteArray blocks;
    for (const FaultRecord& record : faults) blocks += faultBlock(record);
    return blocks;
}

QByteArray FiscalMemory::statusAnswer() const {
    if (!statusRaw.isEmpty()) return statusRaw;
    const int day = int(daySignatures.size());
    // The widths add up to 1 + 4 + 1 + 1 + 1 + 10 + 1 + 6 + 4 = 29. The modulo matters for raw
    // records, whose Z number check does not limit to 4 digits: 12345 is sent as "2345". The
    // six-digit count is the number of signatures held for the day, not totalSignatures.
    return QByteArray(cmosReset ? "1" : "0") + digits(lastZ() % 10000, 4) + digits(signSlot, 1) +
           digits(zSlot, 1) + digits(headerSlot, 1) + stampDigits(clock) +
           digits(clockHourFlag, 1) + digits(day, 6) + fit(statusTail, 4, '0');
}

QByteArray FiscalMemory::signatureAnswer(const DaySignature& s) const {
    // The widths add up to 40 + 10 + 4 + 8 + 1 + 4 = 67. Numbers wrap instead of widening the
    // answer, so day number 10001 is sent as "0001". The last four digits count all the day's
    // signatures, whichever one is being answered.
    return fit(s.signature, 40, ' ') + stampDigits(s.stamp) + digits(s.dayNumber % 10000, 4) +
           digits(s.totalNumber % 100'000'000, 8) + digits(s.hourFlag, 1) +
           digits(qint64(daySignatures.size()) % 10000, 4);
}

// Returns at the first problem found. The width limits here match the widths passed to digits in
// the block methods, so a change to one needs the same change in the other.
QString FiscalMemory::check() const {
    if (serialNumber.size() > 11) return QStringLiteral("serial number longer than 11 characters");
    if (!clock.isValid()) return QStringLiteral("no clock");
    if (!fits(clockHourFlag, 1)) return QStringLiteral("clock hour flag is not one digit");
    for (int slot : {signSlot, zSlot, headerSlot})
        if (!fits(slot, 1)) return QStringLiteral("a slot is not one digit");
    int previous = 0;
    for (const ZReportRecord& r : zReports) {
        const QString where = QStringLiteral("Z %1: ").arg(r.zNo);
        // Tested before raw records are skipped, so it holds for them too. Starting from 0 it
        // refuses zero, negative and repeated numbers; gaps are allowed. lastZ depends on this
        // order, as it takes the last record's number for the highest.
        if (r.zNo <= previous) return where + QStringLiteral("Z numbers must rise from 1");
        previous = r.zNo;
        // A raw block is sent as it stands, so the fields that would have built it need no check.
        if (!r.raw.isEmpty()) continue;
        if (!fits(r.zNo, 4)) return where + QStringLiteral("Z number beyond 4 digits");
        if (!r.stamp.isValid()) return where + QStringLiteral("no date");
        if (r.signature.size() > 40 || r.signature2.size() > 40)
            return where + QStringLiteral("signature longer than 40 characters");
        if (!fits(r.gpn, 8)) return where + QStringLiteral("GPN beyond 8 digits");
        for (int c : {r.counter1, r.disconnections, r.counter3, r.counter4, r.counter5})
            if (!fits(c, 4)) return where + QStringLiteral("counter beyond 4 digits");
        if (!fits(r.hourFlag, 2)) return where + QStringLiteral("hour flag beyond 2 digits");
    }
    for (const HeaderChangeRecord& r : headerChanges) {
        if (!r.raw.isEmpty()) continue;
        if (!fits(r.zNo, 4) || !fits(r.count, 2))
            return QStringLiteral("header change at Z %1: numbers too wide").arg(r.zNo);
    }
    for (const FaultRecord& r : faults) {
        if (!r.raw.isEmpty()) continue;
        if (!fits(r.zNo, 4) || !fits(r.faults, 4) || !fits(r.interventions, 4) ||
            !fits(r.thirdCount, 4))
            return QStringLiteral("fault record at Z %1: numbers too wide").arg(r.zNo);
    }
    return {};
}

Expected<FiscalMemory> FiscalMemory::fromJson(const QByteArray& json) {
    QString problem;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (document.isNull() || !document.isObject())
        return unexpected(document.isNull() ? parseError.errorString()
                                            : QStringLiteral("the fixture is not a JSON object"));
    Fields root(document.object(), {}, problem);
    FiscalMemory m;
    const QString modelText = root.text(u"model"_qs);
    const auto model = modelFromName(modelText);
    if (!model) root.fail(QStringLiteral("model must be FP-500, FP-600 or FP-700"));
    // The substitute model only lets reading go on; the problem recorded above still refuses the
    // fixture.
    m.model = model.value_or(PrinterModel::FP500);
    m.serialNumber = root.bytes(u"serialNumber"_qs, {});
    m.clock = root.stamp(u"clock"_qs);
    m.clockHourFlag = root.number(u"clockHourFlag"_qs, 0);
    m.cmosReset = root.flag(u"cmosReset"_qs, false);
    // Without a "slots" object this reads an empty one, and all three digits become 0.
    Fields slotDigits(root.object(u"slots"_qs), root.name(u"slots"_qs), problem);
    m.signSlot = slotDigits.number(u"sign"_qs, 0);
    m.zSlot = slotDigits.number(u"z"_qs, 0);
    m.headerSlot = slotDigits.number(u"header"_qs, 0);
    m.totalSignatures = root.number(u"totalSignatures"_qs, 0);
    m.statusTail = root.bytes(u"statusTail"_qs, "0000");
    m.statusRaw = root.bytes(u"statusRaw"_qs, {});

    root.eachObject(u"daySignatures"_qs, [&m](Fields& o) {
        DaySignature s;
        s.signature = o.bytes(u"signature"_qs, {});
        s.stamp = o.stamp(u"date"_qs);
        s.hourFlag = o.number(u"hourFlag"_qs, 0);
        // A signature without a "day" gets its place in the list: the third one read becomes
        // number 3, since two are already stored.
        s.dayNumber = o.number(u"day"_qs, int(m.daySignatures.size()) + 1);
        s.totalNumber = o.number(u"total"_qs, 0);
        m.daySignatures.push_back(s);
    });
    root.eachObject(u"zReports"_qs, [&m](Fields& o) {
        ZReportRecord r;
        r.zNo = o.number(u"z"_qs, 0);
        r.raw = o.bytes(u"raw"_qs, {});
        // A raw record needs no date, and toJson writes none for it, so raw has to be read before
        // this test.
        if (r.raw.isEmpty()) r.stamp = o.stamp(u"date"_qs);
        r.hourFlag = o.number(u"hourFlag"_qs, 0);
        r.signature = o.bytes(u"signature"_qs, {});
        r.signature2 = o.bytes(u"signature2"_qs, {});
        r.counter5 = o.number(u"counter5"_qs, 0);
        r.gpn = o.number(u"gpn"_qs, 0);
        r.counter1 = o.number(u"counter1"_qs, 0);
        r.disconnections = o.number(u"disconnections"_qs, 0);
        r.counter3 = o.number(u"counter3"_qs, 0);
        r.counter4 = o.number(u"counter4"_qs, 0);
        r.spare = o.bytes(u"spare"_qs, "0000");
        r.tail = o.bytes(u"tail"_qs, "00");
        m.zReports.push_back(r);
    });
    root.eachObject(u"headerChanges"_qs, [&m](Fields& o) {
        HeaderChangeRecord r;
        r.zNo = o.number(u"z"_qs, 0);
        r.count = o.number(u"count"_qs, 0);
        const QJsonArray lines = o.array(u"lines"_qs);
        if (lines.size() > 6)
            o.fail(QStringLiteral("%1 has more than six header lines").arg(o.name(u"lines"_qs)));
        // The bound of six stays in the loop because fail does not stop the reading, and a seventh
        // line would be written past the end of the array.
        for (qsizetype i = 0; i < lines.size() && i < 6; ++i)
            r.lines[size_t(i)] =
                o.line(lines[i], QStringLiteral("%1[%2]").arg(o.name(u"lines"_qs)).arg(i));
        r.tail = o.bytes(u"tail"_qs, "00");
        r.raw = o.bytes(u"raw"_qs, {});
        m.headerChanges.push_back(r);
    });
    root.eachObject(u"faults"_qs, [&m](Fields& o) {
        FaultRecord r;
        r.zNo = o.number(u"z"_qs, 0);
        // The record's own default, sixteen zeros, serves as the fallback.
        r.info = o.bytes(u"info"_qs, r.info);
        r.faults = o.number(u"faults"_qs, 0);
        r.interventions = o.number(u"interventions"_qs, 0);
        r.thirdCount = o.number(u"third"_qs, 0);
        r.tail = o.bytes(u"tail"_qs, "00");
        r.raw = o.bytes(u"raw"_qs, {});
        m.faults.push_back(r);
    });
    // Checked only when every field was read well. Otherwise check could complain about a fallback
    // value instead of the field that caused it.
    if (problem.isEmpty()) problem = m.check();
    if (!problem.isEmpty()) return unexpected(problem);
    return m;
}

QByteArray FiscalMemory::toJson() const {
    QJsonObject root;
    root.insert(u"model", modelName(model));
    writeBytes(root, u"serialNumber"_qs, serialNumber);
    root.insert(u"clock", stampText(clock));
    root.insert(u"clockHourFlag", clockHourFlag);
    root.insert(u"cmosReset", cmosReset);
    root.insert(u"slots",
                QJsonObject{{u"sign"_qs, signSlot}, {u"z"_qs, zSlot}, {u"header"_qs, headerSlot}});
    root.insert(u"totalSignatures", totalSignatures);
    // Written only when it differs from the fallback that fromJson uses. The two texts must stay
    // the same, or a saved default would load as something else; the same goes for spare and tail
    // below.
    if (statusTail != "0000") writeBytes(root, u"statusTail"_qs, statusTail);
    if (!statusRaw.isEmpty()) writeBytes(root, u"statusRaw"_qs, statusRaw);

    QJsonArray day;
    for (const DaySignature& s : daySignatures) {
        QJsonObject o;
        writeBytes(o, u"signature"_qs, s.signature);
        o.insert(u"date", stampText(s.stamp));
        o.insert(u"hourFlag", s.hourFlag);
        o.insert(u"day", s.dayNumber);
        o.insert(u"total", s.totalNumber);
        day.append(o);
    }
    root.insert(u"daySignatures", day);

    QJsonArray zReportsJson;
    for (const ZReportRecord& r : zReports) {
        QJsonObject o;
        o.insert(u"z", r.zNo);
        // A raw Z record is saved as its number and block alone, so other fields set on it are
        // dropped and load as defaults. Header and fault records below keep their fields beside
        // the raw block.
        if (!r.raw.isEmpty()) {
            writeBytes(o, u"raw"_qs, r.raw);
            zReportsJson.append(o);
            continue;
        }
        o.insert(u"date", stampText(r.stamp));
        o.insert(u"hourFlag", r.hourFlag);
        writeBytes(o, u"signature"_qs, r.signature);
        // The second signature and counter5 are saved for an FP-700 only, as zBlock uses them for
        // no other model.
        if (model == PrinterModel::FP700) {
            writeBytes(o, u"signature2"_qs, r.signature2);
            o.insert(u"counter5", r.counter5);
        }
        o.insert(u"gpn", r.gpn);
        o.insert(u"counter1", r.counter1);
        o.insert(u"disconnections", r.disconnections);
        o.insert(u"counter3", r.counter3);
        o.insert(u"counter4", r.counter4);
        if (r.spare != "0000") writeBytes(o, u"spare"_qs, r.spare);
        if (r.tail != "00") writeBytes(o, u"tail"_qs, r.tail);
        zReportsJson.append(o);
    }
    root.insert(u"zReports", zReportsJson);

    QJsonArray headers;
    for (const HeaderChangeRecord& r : headerChanges) {
        QJsonObject o;
        o.insert(u"z", r.zNo);
        o.insert(u"count", r.count);
        QJsonArray lines;
        // All six lines are written, empty ones too, because the reader assigns them by position.
        for (const QByteArray& line : r.lines) lines.append(writeLine(line));
        o.insert(u"lines", lines);
        if (r.tail != "00") writeBytes(o, u"tail"_qs, r.tail);
        if (!r.raw.isEmpty()) writeBytes(o, u"raw"_qs, r.raw);
        headers.append(o);
    }
    root.insert(u"headerChanges", headers);

    QJsonArray faultsJson;
    for (const FaultRecord& r : faults) {
        QJsonObject o;
        o.insert(u"z", r.zNo);
        writeBytes(o, u"info"_qs, r.info);
        o.insert(u"faults", r.faults);
        o.insert(u"interventions", r.interventions);
        o.insert(u"third", r.thirdCount);
        if (r.tail != "00") writeBytes(o, u"tail"_qs, r.tail);
        if (!r.raw.isEmpty()) writeBytes(o, u"raw"_qs, r.raw);
        faultsJson.append(o);
    }
    root.insert(u"faults", faultsJson);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Expected<FiscalMemory> FiscalMemory::load(const QString& path) {
    const auto refuse = [](const QString& why) { return unexpected(why); };
    // A device or a pipe would be read for ever (/dev/zero) or wait for a writer.
    const QFileInfo info(path);
    // A path that does not exist passes this test and is refused by open below, with the system's
    // own reason.
    if (info.exists() && !info.isFile())
        return refuse(QStringLiteral("%1 is not a regular file").arg(path));
    const auto tooLarge = [&] {
        return refuse(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(MaxFixtureBytes));
    };
    if (info.size() > MaxFixtureBytes) return tooLarge();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
    // The file may have grown since it was looked at: never more than the bound is read.
    const QByteArray json = file.read(MaxFixtureBytes + 1);
    // The one byte read beyond the bound tells the cases apart: a file of exactly MaxFixtureBytes
    // is accepted, and one byte more is refused rather than parsed as a cut text.
    if (json.size() > MaxFixtureBytes) return tooLarge();
    auto memory = fromJson(json);
    if (!memory) return refuse(path + QStringLiteral(": ") + memory.error());
    return memory;
}

Expected<FiscalMemory> FiscalMemory::loadBuiltIn(const QString& name) {
    // The ":/" prefix names a Qt resource, which QFileInfo and QFile handle like a file, so
    // built-in fixtures pass the same tests as those on disk.
    return load(QStringLiteral(":/emulator/fixtures/%1.json").arg(name));
}

QStringList FiscalMemory::builtInNames() {
    QStringList names;
    // Chopping 5 characters removes ".json", so "fp500-small.json" is listed as "fp500-small", the
    // form loadBuiltIn takes. The names come sorted.
    for (const QString& file :
         QDir(u":/emulator/fixtures"_qs).entryList({u"*.json"_qs}, QDir::Files, QDir::Name))
        names.append(file.chopped(5));
    return names;
}

}  // namespace korvalen::emu
