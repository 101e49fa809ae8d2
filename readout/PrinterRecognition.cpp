/*
 * Compares the model key a connection answered with the chosen printer type, and words a type as
 * its name and key for a note; an unknown key gives no other type.
 */
#include "readout/PrinterRecognition.h"

namespace korvalen {

std::optional<PrinterType> otherTypeAnswered(PrinterType chosen, const Connection& connection) {
    if (!connection.lineOpen || connection.answeredModel.isEmpty()) return std::nullopt;
    const std::optional<PrinterType> answered = printerTypeFromKey(connection.answeredModel);
    if (!answered || *answered == chosen) return std::nullopt;
    return answered;
}

QString printerTypeNote(PrinterType type) {
    return QStringLiteral("printer %1 (%2)")
        .arg(printerTypeName(type), QString::fromLatin1(printerTypeKey(type)));
}

}  // namespace korvalen
