#pragma once

#include <QString>

#include "device/DeviceMessages.h"
#include "ui/MessageWindowAnchor.h"

class QWidget;

namespace korvalen {

// The program's two message windows. Both exist from start-up (createMessageWindows()) to the
// end (destroyMessageWindows()) and are reused for every message.

// Creates the modal dialog (which installs the application's error hook) and the transient window.
void createMessageWindows();
void destroyMessageWindows();

// Modal message with an icon and OK; returns 1 for OK (or Tab/Enter), 2 for the close box.
// A message raised while the dialog is already open gets a dialog of its own on top of it.
int showMessageDialog(const QString& text, MessageKind kind);

// Always-on-top message without buttons that hides itself 10 seconds after its timer started.
void showTransientMessage(const QString& text, MessageKind kind);

// The device message sink that shows messages in the transient window.
DeviceMessages& transientDeviceMessages();

// Shows an error that escaped an event handler: its text with the warning icon; empty is dropped.
void reportApplicationError(const QString& message);

}  // namespace korvalen
