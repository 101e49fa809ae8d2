#include "ui/AboutBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtGlobal>

#include "ui/MessageWindowAnchor.h"

namespace korvalen {

QString aboutText() {
    return QStringLiteral(
               "<h3>Korvalen %1</h3>"
               "<p>Ανάγνωση της φορολογικής μνήμης των φορολογικών μηχανισμών CASIO FP-500, "
               "FP-600 και FP-700 από τη θύρα ΘΑΦΜ.</p>"
               "<p>Το πρόγραμμα μόνο διαβάζει: δεν γράφει ποτέ στη φορολογική μνήμη.</p>"
               "<p>Άδεια χρήσης: δεν έχει οριστεί ακόμη.<br>"
               "Qt %2 (το πρόγραμμα χτίστηκε με το Qt %3).</p>"
               "<p>Οδηγός χρήσης: πατήστε F1.</p>")
        .arg(QStringLiteral(KORVALEN_VERSION), QString::fromLatin1(qVersion()),
             QStringLiteral(QT_VERSION_STR));
}

void showAbout(QWidget* parent) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setWindowTitle(QStringLiteral("Σχετικά με το Korvalen"));
    box.setTextFormat(Qt::RichText);
    box.setText(aboutText());
    box.setIconPixmap(applicationIcon().pixmap(64, 64));
    QPushButton* close = box.addButton(QStringLiteral("Κλείσιμο"), QMessageBox::AcceptRole);
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    box.exec();
}

}  // namespace korvalen
