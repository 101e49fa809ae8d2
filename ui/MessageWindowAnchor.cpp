#include "ui/MessageWindowAnchor.h"

#include <QPointer>
#include <QWidget>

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

QString applicationTitle() {
    return QStringLiteral("Korvalen");
}

QIcon applicationIcon() {
    return QIcon(QStringLiteral(":/korvalen/korvalen.svg"));
}

}  // namespace korvalen
