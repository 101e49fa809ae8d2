/*
 * Turns the printer's header-change records into the periods over which each business header
 * stood, and renders a period as text. headerHistoryOf builds the periods; the other functions
 * take one finished period each, and headerOneLine and headerTaxNumber both work on the lines that
 * headerLinesShown decodes.
 */
#include "readout/HeaderHistory.h"

#include <QRegularExpression>
#include <algorithm>

#include "common/Cp1253.h"

namespace korvalen {

std::vector<HeaderPeriod> headerHistoryOf(const std::vector<HeaderChangeRecord>& records,
                                          std::int32_t lastZ) {
    std::vector<HeaderChangeRecord> ordered = records;
    // Stable, so that records for the same Z keep their input order and the last of them is the
    // one that stays below.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const HeaderChangeRecord& a, const HeaderChangeRecord& b) { return a.zNo < b.zNo; });
    std::vector<HeaderPeriod> periods;
    for (const HeaderChangeRecord& record : ordered) {
        if (!periods.empty() && periods.back().firstZ == record.zNo) periods.pop_back();
        periods.push_back({record.zNo, record.zNo, record.headerChanges, record.headerLines});
    }
    // Ends can be set only once all starts are known. Starts 1 and 429 with lastZ 500 give 1–428
    // and 429–500; with lastZ 400 the last period becomes 429–429 and not an inverted range.
    for (std::size_t i = 0; i < periods.size(); ++i)
        periods[i].lastZ =
            i + 1 < periods.size() ? periods[i + 1].firstZ - 1 : std::max(lastZ, periods[i].firstZ);
    return periods;
}

QStringList headerLinesShown(const HeaderPeriod& period) {
    QStringList lines;
    for (const QByteArray& line : period.lines) {
        QString text = decodeCp1253(line);
        while (text.endsWith(u' ')) text.chop(1);
        lines << text;
    }
    return lines;
}

QString headerOneLine(const HeaderPeriod& period) {
    QStringList shown;
    for (const QString& line : headerLinesShown(period))
        if (!line.trimmed().isEmpty()) shown << line.trimmed();
    return shown.join(QStringLiteral(" · "));
}

QString headerTaxNumber(const HeaderPeriod& period) {
    // «ΑΦΜ», with or without dots, a colon or blanks, then nine digits.
    static const QRegularExpression taxNumber(
        QStringLiteral("\\x{0391}\\.?\\s*\\x{03A6}\\.?\\s*\\x{039C}\\.?\\s*:?\\s*(\\d{9})(?!\\d)"));
    // Each line is matched alone and the first match wins. A run of ten or more digits after the
    // label is no match, rather than being cut to nine.
    for (const QString& line : headerLinesShown(period)) {
        const QRegularExpressionMatch match = taxNumber.match(line);
        if (match.hasMatch()) return match.captured(1);
    }
    return {};
}

QString headerRangeText(const HeaderPeriod& period) {
    if (period.firstZ == period.lastZ) return QStringLiteral("Ζ %1").arg(period.firstZ);
    return QStringLiteral("Ζ %1–%2").arg(period.firstZ).arg(period.lastZ);
}

}  // namespace korvalen
