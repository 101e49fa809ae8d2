/*
 * Loads Qt's Greek texts from the program's resources and registers them application-wide.
 */
#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace korvalen {

QTranslator* installQtTranslation(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/korvalen/i18n/qtbase_el.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        // As a child of `app`, the unused translator would otherwise live until exit.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace korvalen
