#include "emulator/MemoryTamper.h"

#include <algorithm>

#include "common/Cp1253.h"

namespace korvalen::emu {

namespace {

// A number field of the block, by name.
int* numberField(ZReportRecord& record, const QString& field) {
    if (field == QLatin1String("hourflag")) return &record.hourFlag;
    if (field == QLatin1String("gpn")) return &record.gpn;
    if (field == QLatin1String("counter1")) return &record.counter1;
    if (field == QLatin1String("disconnections")) return &record.disconnections;
    if (field == QLatin1String("counter3")) return &record.counter3;
    if (field == QLatin1String("counter4")) return &record.counter4;
    if (field == QLatin1String("counter5")) return &record.counter5;
    return nullptr;
}

QString setField(ZReportRecord& record, const ZTamper& tamper) {
    if (tamper.field == QLatin1String("date")) {
        const QDateTime stamp = parseStamp(tamper.value);
        if (!stamp.isValid()) return QStringLiteral("date takes YYYY-MM-DD HH:MM");
        record.stamp = stamp;
        return {};
    }
    if (tamper.field == QLatin1String("signature")) {
        record.signature = encodeCp1253(tamper.value);
        return {};
    }
    if (tamper.field == QLatin1String("signature2")) {
        record.signature2 = encodeCp1253(tamper.value);
        return {};
    }
    int* number = numberField(record, tamper.field);
    if (!number)
        return QStringLiteral("no field %1; the fields: %2")
            .arg(tamper.field, zTamperFields().join(QStringLiteral(", ")));
    bool numeric = false;
    *number = tamper.value.toInt(&numeric);
    if (!numeric || *number < 0) return QStringLiteral("%1 takes a whole number").arg(tamper.field);
    return {};
}

}  // namespace

QStringList zTamperFields() {
    return {
        QStringLiteral("date"),           QStringLiteral("hourflag"), QStringLiteral("signature"),
        QStringLiteral("signature2"),     QStringLiteral("gpn"),      QStringLiteral("counter1"),
        QStringLiteral("disconnections"), QStringLiteral("counter3"), QStringLiteral("counter4"),
        QStringLiteral("counter5")};
}

Expected<ZTamper> parseZTamper(const QString& text) {
    const qsizetype first = text.indexOf(u':');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u':', first + 1);
    bool numeric = false;
    ZTamper tamper;
    tamper.zNo = text.left(first).toInt(&numeric);
    if (second < 0 || !numeric || tamper.zNo < 1)
        return unexpected(QStringLiteral("takes Z:FIELD:VALUE, not %1").arg(text));
    tamper.field = text.mid(first + 1, second - first - 1).toLower();
    tamper.value = text.mid(second + 1);
    return tamper;
}

Expected<void> applyZTamper(FiscalMemory& memory, const ZTamper& tamper) {
    const auto found = std::find_if(memory.zReports.begin(), memory.zReports.end(),
                                    [&](const ZReportRecord& r) { return r.zNo == tamper.zNo; });
    if (found == memory.zReports.end())
        return unexpected(QStringLiteral("the memory has no Z report %1").arg(tamper.zNo));
    const bool fp700Only =
        tamper.field == QLatin1String("signature2") || tamper.field == QLatin1String("counter5");
    if (fp700Only && memory.model != PrinterModel::FP700)
        return unexpected(
            QStringLiteral("an %1 has no %2").arg(modelName(memory.model), tamper.field));
    const ZReportRecord before = *found;
    if (QString refused = setField(*found, tamper); !refused.isEmpty()) {
        *found = before;
        return unexpected(refused);
    }
    if (QString wrong = memory.check(); !wrong.isEmpty()) {
        *found = before;
        return unexpected(wrong);
    }
    return {};
}

}  // namespace korvalen::emu
