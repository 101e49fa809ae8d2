#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QObject;

namespace korvalen {

// An action with its menu text (with the access key after &), the shorter text of its toolbar
// button, and the shortcut named in its tooltip as the menu shows it.
QAction* newAction(QObject* parent, const char* name, const QString& menuText,
                   const QString& buttonText, QKeySequence shortcut = {});

}  // namespace korvalen
