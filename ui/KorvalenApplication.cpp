/*
 * Sends exceptions that escape an event's delivery to one process-wide hook: notify() delivers
 * through deliverGuarded(), which turns a caught exception into text and passes it to
 * handleError().
 */
#include "ui/KorvalenApplication.h"

#include <QtDebug>

#include "readout/ConnectionTexts.h"
#include "serial/SerialPort.h"

namespace korvalen {

namespace {
// Null until setErrorHook() runs; a plain pointer with no lock around it.
KorvalenApplication::ErrorHookFunction GErrorHook = nullptr;
}  // namespace

KorvalenApplication::KorvalenApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KorvalenApplication::notify(QObject* receiver, QEvent* event) {
    // The qualified call reaches Qt's own delivery; an unqualified notify() would recurse.
    return deliverGuarded([&] { return QApplication::notify(receiver, event); });
}

void KorvalenApplication::setErrorHook(ErrorHookFunction hook) {
    GErrorHook = hook;
}

KorvalenApplication::ErrorHookFunction KorvalenApplication::errorHook() {
    return GErrorHook;
}

void KorvalenApplication::handleError(const QString& message) noexcept {
    try {
        // An installed hook receives empty messages too; only the debug output skips them.
        if (GErrorHook)
            GErrorHook(message);
        else if (!message.isEmpty())
            qWarning().noquote() << message;
    } catch (...) {
        // Showing the error failed in turn; nothing is left to report it with.
    }
}

QString KorvalenApplication::messageOf(const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    // The runtime type decides: a SerialPortError's text becomes the reason inside the lost-line
    // wording.
    if (dynamic_cast<const SerialPortError*>(&error)) return lineLostText(text);
    return text;
}

QString KorvalenApplication::unknownErrorText() {
    return QStringLiteral("Άγνωστο σφάλμα");
}

}  // namespace korvalen
