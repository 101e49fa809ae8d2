/*
 * Builds the Greek status sentences about the port and the printer, putting in the shared terms
 * from `term` and the printer type's name and leaving out whatever part has no value.
 */
#include "readout/ConnectionTexts.h"

#include "readout/Glossary.h"
#include "readout/SystemReasons.h"

namespace korvalen {

QString lineLostText(const QString& reason) {
    return withExplainedReason(QStringLiteral("Η σύνδεση με τη θύρα χάθηκε"), reason);
}

QString portNotOpenedText(const QString& reason) {
    return withExplainedReason(QStringLiteral("Η θύρα δεν άνοιξε"), reason);
}

QString printerAnsweredText(PrinterType type, const QByteArray& serialNumber, std::int32_t lastZ) {
    QString text = printerTypeName(type);
    // The serial number is the printer's own ASCII field, padded with spaces.
    const QString number = QString::fromLatin1(serialNumber).trimmed();
    // A field of blanks alone is empty once trimmed, and the serial number part is then left out,
    // label included.
    if (!number.isEmpty()) text += QStringLiteral(" · %1 ").arg(term::serialNumber()) + number;
    // A negative `lastZ` means there is no number to show; 0 is still shown.
    if (lastZ >= 0) text += QStringLiteral(" · τελευταίο Ζ %1").arg(lastZ);
    return text;
}

QString printerSilentText(const QString& portName) {
    // One `arg` call with all five values replaces the places in a single pass, so a `%` inside
    // the port name is not taken for a place.
    return QStringLiteral(
               "Ο %1 δεν απάντησε στη θύρα %2 — ελέγξτε ότι είναι αναμμένος, το "
               "καλώδιο στη θύρα %3 και τις λίστες «%4» και «%5»")
        .arg(term::printer(), portName, term::fiscalMemoryPort(), term::portList(),
             term::printerTypeList());
}

QString printerTypeSwitchedText(PrinterType found) {
    return QStringLiteral("Βρέθηκε %1· ο τύπος %2 άλλαξε")
        .arg(printerTypeName(found), term::printer());
}

}  // namespace korvalen
