#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

namespace korvalen {

// The report's typeface, DejaVu Sans, carried inside the program (a Qt resource made from
// Debian's fonts-dejavu-core at build time), so a PDF never depends on the fonts of the machine
// that writes it and embeds the same glyphs everywhere. Needs a QGuiApplication.
QString reportFontFamily();

// The report's font at `points`, regular or bold.
QFont reportFont(qreal points, bool bold = false);

// The width of the widest word of `text`: the narrowest a column can be without breaking a word.
qreal widestWord(const QFontMetricsF& metrics, const QString& text);

}  // namespace korvalen
