#pragma once

#include <QByteArray>
#include <QString>

namespace korvalen {

// What the user is told when a read stops: WrongPort with the warning icon,
// CommunicationProblem with the error icon.
QString wrongPortText();
QString communicationProblemText();
// What the user is told when the port does not open: "COM PORT ERROR" and the system's reason.
QString portErrorText(const QString& reason);
// The communication message's second line when the printer answered with an error: its code
// and what it means.
QString printerErrorText(int code, const QString& meaning);
// The communication message's second line when the printer is of another type than the one
// chosen (`modelKey`): names the type to choose, in the window's list and for korvalen-read.
QString otherPrinterTypeText(const QByteArray& modelKey);

// What the user is told when a read was stopped.
QString readStoppedText();

}  // namespace korvalen
