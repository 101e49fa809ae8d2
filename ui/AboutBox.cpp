/*
 * Builds the text of the about box and shows it in a modal message box. aboutText() puts the
 * program's version and the Qt version line into fixed rich text, and showAbout() returns when the
 * box is closed.
 */
#include "ui/AboutBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtGlobal>

#include "ui/MessageWindowAnchor.h"

namespace korvalen {

namespace {

// The Qt the program runs on; the one it was built with too when they differ.
QString qtVersionText() {
    // qVersion() is the library loaded now, QT_VERSION_STR the headers compiled against; a shared
    // Qt replaced since the build makes them differ, and both are then named.
    const QString running = QString::fromLatin1(qVersion());
    const QString built = QStringLiteral(QT_VERSION_STR);
    if (running == built) return QStringLiteral("Qt %1").arg(running);
    return QStringLiteral("Qt %1 (χτίστηκε με το Qt %2)").arg(running, built);
}

}  // namespace

QString aboutText() {
    return QStringLiteral(
               "<h3>Korvalen %1</h3>"
               "<p>Ανάγνωση της φορολογικής μνήμης των φορολογικών μηχανισμών CASIO FP-500, "
               "FP-600 και FP-700 από τη θύρα ΘΑΦΜ.</p>"
               "<p>Το πρόγραμμα μόνο διαβάζει: δεν γράφει ποτέ στη φορολογική μνήμη.</p>"
               "<p>Άδεια χρήσης: δεν έχει οριστεί ακόμη.<br>%2</p>"
               "<p>Οδηγός χρήσης: πατήστε F1.</p>")
        .arg(QStringLiteral(KORVALEN_VERSION), qtVersionText());
}

void showAbout(QWidget* parent) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setWindowTitle(QStringLiteral("Σχετικά με το Korvalen"));
    box.setTextFormat(Qt::RichText);
    box.setText(aboutText());
    box.setIconPixmap(applicationIcon().pixmap(64, 64));
    QPushButton* close = box.addButton(QStringLiteral("Κλείσιμο"), QMessageBox::AcceptRole);
    // One button answers both Enter and Escape.
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    box.exec();
}

}  // namespace korvalen
