#include "ui/MessageWindowAnchor.h"

#include <QCoreApplication>
#include <QFileInfo>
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

void parentToMainWindow(QWidget& window) {
    QWidget* main = theMainWindow;
    if (!main || main == &window || window.parentWidget() == main) return;
    window.setParent(main, window.windowFlags());
}

QString applicationTitle() {
    return applicationTitleFromPath(QCoreApplication::applicationFilePath());
}

QString applicationTitleFromPath(const QString& executablePath) {
    const QString name = QFileInfo(executablePath).fileName();
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    return stem.left(1) + stem.mid(1).toLower();
}

}  // namespace korvalen
