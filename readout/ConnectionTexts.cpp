#include "readout/ConnectionTexts.h"

namespace korvalen {

namespace {

QString withReason(const QString& sentence, const QString& reason) {
    const QString trimmed = reason.trimmed();
    return trimmed.isEmpty() ? sentence : QStringLiteral("%1 (%2)").arg(sentence, trimmed);
}

}  // namespace

QString lineLostText(const QString& reason) {
    return withReason(QStringLiteral("Η σύνδεση με τη θύρα χάθηκε"), reason);
}

QString portNotOpenedText(const QString& reason) {
    return withReason(QStringLiteral("Η θύρα δεν άνοιξε"), reason);
}

QString printerAnsweredText(PrinterType type, const QByteArray& serialNumber, std::int32_t lastZ) {
    QString text = printerTypeName(type);
    // The serial number is the printer's own ASCII field, padded with spaces.
    const QString number = QString::fromLatin1(serialNumber).trimmed();
    if (!number.isEmpty()) text += QStringLiteral(" · Α/Μ ") + number;
    if (lastZ >= 0) text += QStringLiteral(" · τελευταίο Ζ %1").arg(lastZ);
    return text;
}

QString printerSilentText(const QString& portName) {
    return QStringLiteral("Ο εκτυπωτής δεν απάντησε στη θύρα %1").arg(portName);
}

}  // namespace korvalen
