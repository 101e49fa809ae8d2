#pragma once

#include <QString>

namespace korvalen {

class SignatureDevice;

// What the user is told when a read stops: WrongPort with the warning icon,
// CommunicationProblem with the error icon.
QString wrongPortText();
QString communicationProblemText();
// What the user is told when the port does not open: "COM PORT ERROR" and the system's reason.
QString portErrorText(const QString& reason);
// The communication message's second line when the printer answered with an error: its code
// and what it means.
QString printerErrorText(const SignatureDevice& device);
// The communication message's second line when the printer is of another type than the one
// chosen: names the type to choose in the window.
QString otherPrinterTypeText(const SignatureDevice& device);

}  // namespace korvalen
