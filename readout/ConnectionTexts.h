#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "casio/PrinterTypes.h"

namespace korvalen {

// What the window and korvalen-read tell the user about the line and the printer at its end.
// A reason from the system or the network comes in its own words (often English), so it follows
// a Greek sentence in brackets; without a reason the sentence stands alone.

// The line went away under an open port: «Η σύνδεση με τη θύρα χάθηκε (reason)».
QString lineLostText(const QString& reason);

// The port could not be opened: «Η θύρα δεν άνοιξε (reason)».
QString portNotOpenedText(const QString& reason);

// The printer that answered: «Casio FP700 · Α/Μ KRV10000700 · τελευταίο Ζ 400».
QString printerAnsweredText(PrinterType type, const QByteArray& serialNumber, std::int32_t lastZ);

// Nothing answered: «Ο εκτυπωτής δεν απάντησε στη θύρα COM1:».
QString printerSilentText(const QString& portName);

}  // namespace korvalen
