#include "readout/ReadTexts.h"

#include "casio/PrinterTypes.h"
#include "device/SignatureDevice.h"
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

QString printerErrorText(const SignatureDevice& device) {
    const QString code = QStringLiteral("(%1)").arg(device.lastError());
    const QString meaning = device.state().lastErrorText;
    return meaning.isEmpty() ? code : code + QLatin1Char(' ') + meaning;
}

QString otherPrinterTypeText(const SignatureDevice& device) {
    const auto type = printerTypeFromKey(device.state().foreignModel);
    const QString name = printerTypeName(type.value_or(PrinterType::CasioFp700));
    return QStringLiteral("Ο φορολογικός μηχανισμός είναι %1: επιλέξτε «%1» στον Τύπο Φ/Μ.")
        .arg(name);
}

}  // namespace korvalen
