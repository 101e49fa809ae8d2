#include "ui/ZExport.h"

#include <cstdio>

#include "common/DateTime.h"

namespace {

// "%W.Ps" of a byte string: at most P bytes of it, blanks on the left up to W.
QByteArray Text(const QByteArray& text, qsizetype width, qsizetype precision) {
    const QByteArray taken = text.left(precision);
    return QByteArray(std::max<qsizetype>(0, width - taken.size()), ' ') + taken;
}

// "%W.Pd": at least P digits, zeros on the left; never cut.
QByteArray Number(std::int32_t value, int width, int precision) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%*.*d", width, precision, value);
    return QByteArray(buffer, length);
}

}  // namespace

QByteArray ExportLine(const ZRow& row) {
    QByteArray line;
    line += Text(FormatDateTime(QStringLiteral("YYMMDDHHNN"), row.ZDATE).toLatin1(), 10, 10);
    line += ' ' + Number(row.Z, 4, 4);
    line += ' ' + Number(row.GPN, 8, 8);
    line += ' ' + Text(row.DS, 40, 40);
    line += ' ' + Text(row.DS2, 40, 40);
    for (const std::int32_t count : row.ERR) line += ' ' + Number(count, 3, 3);
    line += "\r\n";
    return line;
}

QByteArray ExportRows(const std::vector<ZRow>& rows) {
    QByteArray text;
    text.reserve(qsizetype(rows.size()) * 124);
    for (const ZRow& row : rows) text += ExportLine(row);
    return text;
}

QByteArray ExportZTable(const ZTable& table) {
    return ExportRows(table.Rows());
}
