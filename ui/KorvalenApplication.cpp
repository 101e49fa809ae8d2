#include "app/KorvalenApplication.h"

#include <QtDebug>

namespace {
KorvalenApplication::ErrorHookFunction GErrorHook = nullptr;
}  // namespace

KorvalenApplication::KorvalenApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KorvalenApplication::notify(QObject* receiver, QEvent* event) {
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

void KorvalenApplication::SetErrorHook(ErrorHookFunction hook) {
    GErrorHook = hook;
}

KorvalenApplication::ErrorHookFunction KorvalenApplication::ErrorHook() {
    return GErrorHook;
}

void KorvalenApplication::HandleError(const QString& message) noexcept {
    try {
        if (GErrorHook)
            GErrorHook(message);
        else if (!message.isEmpty())
            qWarning().noquote() << message;
    } catch (...) {
        // Showing the error failed in turn; nothing is left to report it with.
    }
}

QString KorvalenApplication::UnknownErrorText() {
    return QStringLiteral("Άγνωστο σφάλμα");
}
