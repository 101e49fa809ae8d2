#pragma once

#include <QByteArray>
#include <QString>

namespace korvalen {

// Greek code page 1253, the printer's character set. Byte values that the code page leaves
// undefined map to code points of their own (U+0081 and so on, U+F8F9 to U+F8FB), so every byte
// string survives a round trip through a QString.
QString decodeCp1253(const QByteArray& bytes);

// Characters without a byte in the code page become '?'.
QByteArray encodeCp1253(const QString& text);

// True when every byte is a printable character the code page defines: no control byte, no
// undefined one. Such bytes read as the same text everywhere, so a fixture may keep them as text.
bool isPlainCp1253(const QByteArray& bytes);

}  // namespace korvalen
