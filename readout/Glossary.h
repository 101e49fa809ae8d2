#pragma once

#include <QString>

namespace korvalen {

// One word for each thing the user is told about, so that no message calls the printer a
// «εκτυπωτής» in one place and a «φορολογικός μηχανισμός» in another. Every text of the window
// and of korvalen-read is made of these.
namespace term {

// The fiscal printer, the whole device («φορολογικός μηχανισμός»): «ο Φ/Μ», «τον Φ/Μ».
inline QString printer() {
    return QStringLiteral("Φ/Μ");
}
// The printer's serial number («αριθμός μητρώου»).
inline QString serialNumber() {
    return QStringLiteral("Α/Μ");
}
// The printer's fiscal-memory port, the only one its fiscal memory is read from.
inline QString fiscalMemoryPort() {
    return QStringLiteral("ΘΑΦΜ");
}
// The list of printer types in the window.
inline QString printerTypeList() {
    return QStringLiteral("Τύπος Φ/Μ");
}
// The list of ports in the window.
inline QString portList() {
    return QStringLiteral("Θύρα επικοινωνίας");
}
// The daily closure the fiscal memory keeps one record of.
inline QString zReport() {
    return QStringLiteral("Ζ");
}

}  // namespace term

}  // namespace korvalen
