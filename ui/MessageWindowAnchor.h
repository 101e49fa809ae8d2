#pragma once

#include <QString>

class QWidget;

namespace korvalen {

// What both message windows need from the program: the window they centre over and the title
// they carry.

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

// The application's title: the executable's name up to its first dot, letters after the first
// in lower case ("KORVALEN.EXE" gives "Korvalen").
QString applicationTitle();

// The same rule for any executable path.
QString applicationTitleFromPath(const QString& executablePath);

}  // namespace korvalen
