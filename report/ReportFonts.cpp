/*
 * Registers the embedded font files with Qt on first use, then builds fonts from the family name
 * they yield and measures words in a given font's metrics.
 */
#include "report/ReportFonts.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace korvalen {

QString reportFontFamily() {
    // The static's initialiser runs on the first call only, so later calls reuse the name without
    // registering the files again.
    static const QString family = [] {
        QString found;
        for (const char* file :
             {":/korvalen/fonts/DejaVuSans.ttf", ":/korvalen/fonts/DejaVuSans-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            // The first file that loads names the family; the bold file is still registered, so
            // that bold text has its own face.
            if (found.isEmpty() && !families.isEmpty()) found = families.front();
        }
        return found.isEmpty() ? QStringLiteral("DejaVu Sans") : found;
    }();
    return family;
}

QFont reportFont(qreal points, bool bold) {
    QFont font(reportFontFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(false);
    // Every glyph from the one embedded typeface: no fallback font slips into the PDF.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setKerning(false);
    return font;
}

qreal widestWord(const QFontMetricsF& metrics, const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Empty or blank text has no words and yields 0.
    qreal widest = 0;
    for (const QString& word : text.split(space, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

}  // namespace korvalen
