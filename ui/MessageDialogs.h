#pragma once

#include <QString>

#include "device/DeviceMessages.h"

class QWidget;

// The program's two message windows. Both exist from start-up (CreateMessageWindows) to the end
// (DestroyMessageWindows) and are reused for every message.

// Creates the modal dialog (which installs the application's error hook) and the transient window.
void CreateMessageWindows();
void DestroyMessageWindows();

// The window that both message windows centre over; Qt has no notion of a main window, so the
// program names it (not owned; forgotten when it is destroyed). Without one they centre on the
// screen.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// Modal message with an icon and OK; returns 1 for OK (or Tab/Enter), 2 for the close box.
// A message raised while the dialog is already open gets a dialog of its own on top of it.
int ShowMessageDialog(const QString& text, MessageKind kind);

// Always-on-top message without buttons that hides itself 10 seconds after its timer started.
void ShowTransientMessage(const QString& text, MessageKind kind);

// The device message sink that shows messages in the transient window.
DeviceMessages& TransientDeviceMessages();

// Shows an error that escaped an event handler: its text with the warning icon; empty is dropped.
void ReportApplicationError(const QString& message);

// The application's title: the executable's name up to its first dot, letters after the first
// in lower case ("KORVALEN.EXE" gives "Korvalen").
QString ApplicationTitle();

// The same rule for any executable path.
QString ApplicationTitleFromPath(const QString& executablePath);
