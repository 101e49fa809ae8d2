#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace korvalen {

// Text that came from outside (a printer's field, an image's header, a file name) made fit to
// print on one line of a terminal, a message or a report: whatever it holds, no line feed, no
// control character and no direction override reaches the output, and two different texts never
// print the same.

// Bytes as printable ASCII: 0x20 to 0x7E as they are, a backslash doubled, every other byte as
// \xHH (two upper-case hex digits). "CAS\xFF" for the bytes C A S FF.
QString escapedBytes(const QByteArray& bytes);
// The bytes back from escapedBytes' form; none when the text is not of that form (a character
// outside 0x20 to 0x7E, a backslash followed by anything but "\\" or "\xHH").
std::optional<QByteArray> unescapedBytes(const QString& text);

// Unicode text with its printable characters as they are (Greek included), a backslash doubled
// and every control, format or line-separator character, and every code point that is not a
// character, as \xHH (up to U+00FF) or \u{HHHH}.
QString printableText(const QString& text);

}  // namespace korvalen
