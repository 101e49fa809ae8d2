#include "readout/ReadTexts.h"

#include "casio/CasioStatusTexts.h"
#include "casio/PrinterTypes.h"
#include "readout/ConnectionTexts.h"

namespace korvalen {

QString wrongPortText() {
    return QStringLiteral(
        "Λανθασμένη συνδεσμολογία θύρας. Η ανάγνωση φορολογικής μνήμης μπορεί γίνει μόνο από τη "
        "θύρα ΘΑΦΜ");
}

QString communicationProblemText() {
    return QStringLiteral("Πρόβλημα στην επικοινωνία");
}

QString portErrorText(const QString& reason) {
    const QString text = QStringLiteral("COM PORT ERROR");
    return text + QStringLiteral("\r\n") + portNotOpenedText(reason);
}

QString printerErrorText(int code, const QString& meaning) {
    const QString number = QStringLiteral("(%1)").arg(code);
    return number + QLatin1Char(' ') + (meaning.isEmpty() ? unknownCodeText() : meaning);
}

QString otherPrinterTypeText(const QByteArray& modelKey) {
    const PrinterType type = printerTypeFromKey(modelKey).value_or(PrinterType::CasioFp700);
    return QStringLiteral("Ο φορολογικός μηχανισμός είναι %1: επιλέξτε «%1» στον Τύπο Φ/Μ "
                          "(--model %2).")
        .arg(printerTypeName(type), QString::fromLatin1(printerTypeKey(type)));
}

QString readStoppedText() {
    return QStringLiteral("Η ανάγνωση διακόπηκε");
}

}  // namespace korvalen
