#include "ui/MessageWindowAnchor.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace korvalen {

namespace {

QPointer<QWidget> theMainWindow;

}  // namespace

void setMainWindow(QWidget* window) {
    theMainWindow = window;
}

QWidget* mainWindow() {
    return theMainWindow;
}

void parentToMainWindow(QWidget& window) {
    QWidget* main = theMainWindow;
    if (!main || main == &window) return;
    if (window.parentWidget() != main) window.setParent(main, window.windowFlags());
    // The window manager learns the owner from the transient parent, which Qt leaves unset when
    // the owner had no platform window yet.
    window.winId();
    main->winId();
    if (QWindow* handle = window.windowHandle()) handle->setTransientParent(main->windowHandle());
}

QString applicationTitle() {
    return QStringLiteral("Korvalen");
}

QIcon applicationIcon() {
    return QIcon(QStringLiteral(":/korvalen/korvalen.svg"));
}

}  // namespace korvalen
