/*
 * Builds the CSV text in csvRows, which takes each cell's plain text from csvField and passes
 * whole rows to line, where quoting, joining and the encoding to UTF-8 happen. Quoting is left to
 * that last step, so csvField's result can be used unquoted elsewhere.
 */
#include "readout/ZCsvExport.h"

#include <QStringList>
#include <algorithm>

#include "common/Cp1253.h"
#include "common/DateTime.h"

namespace korvalen {

namespace {

QString field(const QString& text) {
    static const QString special = QStringLiteral(";\"\r\n");
    // Text without a special character goes out as it is; a"b;c becomes "a""b;c".
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString signature(const QByteArray& bytes) {
    QString text = decodeCp1253(bytes);
    // Cuts blanks at the end alone; leading ones belong to the signature and stay.
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ') --end;
    return text.left(end);
}

QString date(DateTime value) {
    return value == 0 ? QString() : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), value);
}

QByteArray line(const QStringList& fields) {
    QStringList quoted;
    for (const QString& text : fields) quoted << field(text);
    return quoted.join(u';').toUtf8() + "\r\n";
}

}  // namespace

QByteArray csvRows(const std::vector<ZRow>& rows, bool withSecondSignature) {
    QByteArray text = "\xEF\xBB\xBF";
    QStringList captions;
    // The same condition picks captions here and fields below; if the two differed, values would
    // stand under the wrong captions.
    for (int column = 0; column < ZFieldCount; ++column)
        if (column != ZColumn::Ds2 || withSecondSignature)
            captions << zColumnInfoOf(column).label.trimmed();
    text += line(captions);
    for (const ZRow& row : rows) {
        QStringList fields;
        for (int column = 0; column < ZFieldCount; ++column)
            if (column != ZColumn::Ds2 || withSecondSignature) fields << csvField(row, column);
        text += line(fields);
    }
    return text;
}

QString csvField(const ZRow& row, int column) {
    switch (column) {
        case ZColumn::ZDate:
            return date(row.madeAt);
        case ZColumn::Z:
            return QString::number(row.number);
        case ZColumn::Gpn:
            return QString::number(row.generalNumber);
        case ZColumn::Ds:
            return signature(row.signature);
        case ZColumn::Ds2:
            return signature(row.secondSignature);
        // The count columns end here; a column that shows no count, such as Id, gives "0".
        default:
            return QString::number(countShownIn(row.counts, column));
    }
}

}  // namespace korvalen
