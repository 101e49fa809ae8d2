/*
 * Turns bytes and Unicode text into escaped forms that fit on one line, and reads the byte form
 * back. Both writers double the backslash and share upperHex, but escapedBytes lets only ASCII
 * through while printableText asks Unicode's categories. unescapedBytes parses with hexValue, then
 * runs escapedBytes on its result to check that the text was in the one accepted form.
 */
#include "common/PrintableText.h"

#include <QChar>
#include <QList>

namespace korvalen {

namespace {

bool isPrintableAscii(uint code) {
    return code >= 0x20 && code <= 0x7E;
}

QString upperHex(uint value, int digits) {
    // Pads but never cuts: 0x0A with two digits gives "0A", while 0xE0001 with four keeps all
    // five.
    return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
}

// Takes letters in upper case alone, as upperHex writes them; "a" gives -1.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// What a terminal or a page would not show as one visible character of its own.
bool mustBeEscaped(char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;
    switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:  // direction overrides, zero-width characters
        case QChar::Other_Surrogate:
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString escapedBytes(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Through uchar, since a signed char of 0xFF would widen to a huge code instead of 255.
        const uint code = uchar(byte);
        if (code == '\\')
            text += QStringLiteral("\\\\");
        else if (isPrintableAscii(code))
            text += QChar(char16_t(code));
        else
            text += QStringLiteral("\\x") + upperHex(code, 2);
    }
    return text;
}

std::optional<QByteArray> unescapedBytes(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isPrintableAscii(c)) return std::nullopt;
        if (c != u'\\') {
            bytes += char(c);
        } else if (i + 1 < text.size() && text[i + 1] == u'\\') {
            bytes += '\\';
            // All four characters must be there, so a text ending in "\x4" is refused.
            i += 1;
        } else if (i + 3 < text.size() && text[i + 1] == u'x' && hexValue(text[i + 2]) >= 0 &&
                   hexValue(text[i + 3]) >= 0) {
            // "\xFF" gives 15 * 16 + 15 = 255, one byte.
            bytes += char(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else {
            return std::nullopt;
        }
    }
    // One form only ("\x41" is "A"): the bytes give back the same text, so a file read and
    // written again keeps its hash.
    if (escapedBytes(bytes) != text) return std::nullopt;
    return bytes;
}

QString printableText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {  // a lone surrogate comes as U+FFFD
        // Doubling keeps a typed "\x0A", shown as "\\x0A", apart from an escaped line feed.
        if (code == U'\\')
            shown += QStringLiteral("\\\\");
        else if (!mustBeEscaped(code))
            shown += QString::fromUcs4(&code, 1);
        else if (code <= 0xFF)
            shown += QStringLiteral("\\x") + upperHex(code, 2);
        else
            shown += QStringLiteral("\\u{") + upperHex(code, 4) + u'}';
    }
    return shown;
}

}  // namespace korvalen
