/*
 * Makes a QAction owned by `parent` and sets its object name, texts, shortcut and tooltip.
 */
#include "ui/NewAction.h"

#include <QAction>

namespace korvalen {

QAction* newAction(QObject* parent, const char* name, const QString& menuText,
                   const QString& buttonText, QKeySequence shortcut) {
    auto* action = new QAction(menuText, parent);
    action->setObjectName(QLatin1String(name));
    action->setIconText(buttonText);
    action->setShortcut(shortcut);
    // Both places are filled in one pass, so a "%2" inside buttonText stays as it is.
    action->setToolTip(shortcut.isEmpty()
                           ? buttonText
                           : QStringLiteral("%1 (%2)").arg(
                                 buttonText, shortcut.toString(QKeySequence::NativeText)));
    return action;
}

}  // namespace korvalen
