#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "casio/PrinterTypes.h"

namespace korvalen {

// What the window and korvalen-read tell the user about the line and the printer at its end.
// A reason from the system or the network comes in its own words (often English): it is said in
// Greek with the next step, its own words kept in brackets (see SystemReasons.h); without a
// reason the sentence stands alone.

// The line went away under an open port: «Η σύνδεση με τη θύρα χάθηκε: greek (reason). step».
QString lineLostText(const QString& reason);

// The port could not be opened: «Η θύρα δεν άνοιξε: greek (reason). step».
QString portNotOpenedText(const QString& reason);

// The printer that answered: «Casio FP700 · Α/Μ KRV10000700 · τελευταίο Ζ 400».
QString printerAnsweredText(PrinterType type, const QByteArray& serialNumber, std::int32_t lastZ);

// Nothing answered: «Ο Φ/Μ δεν απάντησε στη θύρα COM1: — ελέγξτε …» with the checks to make.
QString printerSilentText(const QString& portName);

// The connection found a printer of another type than the one chosen and took its type:
// «Βρέθηκε Casio FP700· ο τύπος Φ/Μ άλλαξε».
QString printerTypeSwitchedText(PrinterType found);

}  // namespace korvalen
