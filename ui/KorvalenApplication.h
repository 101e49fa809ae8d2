#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

namespace korvalen {

// The program's application object. An exception that escapes an event handler is caught at the
// application's delivery of the event and handed to the error hook, which the message dialog
// installs; without a hook the message goes to the debug output. The program keeps running.
//
// Qt's own frames are not made to be unwound, so handlers connected to signals are wrapped in
// guardedHandler(), which catches at the handler's edge; the catch in notify() is the last resort
// for event handlers that Qt calls directly.
class KorvalenApplication : public QApplication {
  public:
    using ErrorHookFunction = void (*)(const QString& message);

    KorvalenApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs `hook` for escaped errors; nullptr removes it.
    static void setErrorHook(ErrorHookFunction hook);
    static ErrorHookFunction errorHook();

    // Hands `message` to the hook (or the debug output); never throws.
    static void handleError(const QString& message) noexcept;

    // Text for an error that carries no message of its own.
    static QString unknownErrorText();

    // The error's text for the user: a port's refusal, which comes only once its line is gone,
    // is told as the lost line.
    static QString messageOf(const std::exception& error);

    // Runs `deliver` (an event delivery or a handler body) and returns its result; an exception
    // that escapes it goes to handleError() and the result is false.
    template <class Deliver>
    static bool deliverGuarded(Deliver&& deliver) noexcept {
        try {
            if constexpr (std::is_void_v<decltype(deliver())>) {
                std::forward<Deliver>(deliver)();
                return true;
            } else {
                return static_cast<bool>(std::forward<Deliver>(deliver)());
            }
        } catch (const std::exception& error) {
            handleError(messageOf(error));
        } catch (...) {
            handleError(unknownErrorText());
        }
        return false;
    }

    // Wraps a signal handler so that no exception leaves it: connect(button,
    // &QPushButton::clicked, window, KorvalenApplication::guardedHandler([this] { ... })).
    // The handler takes the signal's arguments or none.
    template <class Handler>
    static auto guardedHandler(Handler handler) {
        return [handler = std::move(handler)](auto&&... args) mutable {
            if constexpr (std::is_invocable_v<Handler&, decltype(args)...>)
                deliverGuarded([&] { handler(std::forward<decltype(args)>(args)...); });
            else
                deliverGuarded([&] { handler(); });
        };
    }

    // connect() with the handler guarded: the one way the windows hand signals to their code.
    template <class Sender, class Signal, class Handler>
    static QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal,
                                                  const QObject* context, Handler handler,
                                                  Qt::ConnectionType type = Qt::AutoConnection) {
        return QObject::connect(sender, signal, context, guardedHandler(std::move(handler)), type);
    }
};

}  // namespace korvalen
