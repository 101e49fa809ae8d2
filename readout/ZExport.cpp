#include "readout/ZExport.h"

#include <cstdio>

#include "common/DateTime.h"

namespace korvalen {

namespace {

// "%W.Ps" of a byte string: at most P bytes of it, blanks on the left up to W.
QByteArray text(const QByteArray& text, qsizetype width, qsizetype precision) {
    const QByteArray taken = text.left(precision);
    return QByteArray(std::max<qsizetype>(0, width - taken.size()), ' ') + taken;
}

// "%W.Pd": at least P digits, zeros on the left; never cut.
QByteArray number(std::int32_t value, int width, int precision) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%*.*d", width, precision, value);
    return QByteArray(buffer, length);
}

}  // namespace

QByteArray exportField(const ZRow& row, int column) {
    switch (column) {
        case ZColumn::ZDate:
            return text(formatDateTime(QStringLiteral("YYMMDDHHNN"), row.madeAt).toLatin1(), 10, 10);
        case ZColumn::Z:
            return number(row.number, 4, 4);
        case ZColumn::Gpn:
            return number(row.generalNumber, 8, 8);
        case ZColumn::Ds:
            return text(row.signature, 40, 40);
        case ZColumn::Ds2:
            return text(row.secondSignature, 40, 40);
        default:
            return number(countShownIn(row.counts, column), 3, 3);
    }
}

QByteArray exportLine(const ZRow& row) {
    QByteArray line = exportField(row, ZColumn::ZDate);
    for (int column = ZColumn::Z; column < ZFieldCount; ++column)
        line += ' ' + exportField(row, column);
    line += "\r\n";
    return line;
}

QByteArray exportRows(const std::vector<ZRow>& rows) {
    QByteArray text;
    text.reserve(qsizetype(rows.size()) * 124);
    for (const ZRow& row : rows) text += exportLine(row);
    return text;
}

}  // namespace korvalen
