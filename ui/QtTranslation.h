#pragma once

class QCoreApplication;
class QTranslator;

namespace korvalen {

// Qt ships no Greek translation of its own texts, so the standard dialogs the program opens (save,
// open, print, print preview, page setup) and the standard buttons would speak English. The
// program carries its own (translations/qtbase_el.ts, compiled into the program) and installs it
// here (the program's texts are Greek always) and returns it, owned by `app`; null when it
// could not be loaded.
QTranslator* installQtTranslation(QCoreApplication& app);

}  // namespace korvalen
