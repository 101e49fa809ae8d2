#pragma once

#include <QByteArray>
#include <QString>

namespace korvalen {

// What the user is told when a read stops: WrongPort with the warning icon (the wiring message,
// then the checks that cover a silent printer as well), CommunicationProblem with the error icon
// (its heading, then what to do).
QString wrongPortText();
QString communicationProblemText();
// What the user is told when the port does not open: "COM PORT ERROR" and the system's reason.
QString portErrorText(const QString& reason);
// The window's label under the port list: "COM PORT ERROR", with the reason's Greek words beside
// it when there is one («COM PORT ERROR — η συσκευή δεν υπάρχει»).
QString portErrorCaption(const QString& reason = {});
// The communication message's second line when the printer answered with an error: its code
// and what it means.
QString printerErrorText(int code, const QString& meaning);
// The printer answered a step with an error: «Ο Φ/Μ απάντησε με σφάλμα (92) Τέλος χαρτιού».
QString printerAnsweredErrorText(int code, const QString& meaning);
// What to do about the printer's error `code`: «Βάλτε χαρτί στον Φ/Μ και διαβάστε ξανά.».
QString printerErrorStepText(int code);
// Both on one line, for the window's strip.
QString printerErrorStripText(int code, const QString& meaning);
// The communication message's second line when the printer is of another type than the one
// chosen (`modelKey`): names the type to choose in the window's list.
QString otherPrinterTypeText(const QByteArray& modelKey);

// What the user is told when a read was stopped.
QString readStoppedText();

}  // namespace korvalen
