#pragma once

#include <QIcon>
#include <QString>

class QWidget;

namespace korvalen {

// What both message windows need from the program: the window they centre over, the title and
// the icon they carry.

// The window that both message windows centre over; Qt has no notion of a main window, so the
// program names it (not owned; forgotten when it is destroyed). Without one they centre on the
// screen.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

// Makes the main window the parent of a message window, its window flags kept, so that the
// window manager takes it for the main window's dialog: above it, without a taskbar entry of its
// own. Nothing changes while there is no main window. The main window then owns the message
// window; its holders keep it in a QPointer.
void parentToMainWindow(QWidget& window);

// The application's title, "Korvalen", whatever the program file is called.
QString applicationTitle();

// The icon of every window of the program, the desktop menu's own.
QIcon applicationIcon();

}  // namespace korvalen
