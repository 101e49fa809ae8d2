/*
 * Checks that Qt's own dialogs, buttons and menus appear in Greek once the program's translation
 * is installed. Modal dialogs block the call that opens them, so timers set up beforehand find the
 * active one, inspect it and close it. The first tests compare particular texts under an Installed
 * guard. The last one puts a recording translator in front of the loaded translation, opens many
 * of Qt's dialogs and menus, and fails with a list of the texts that had no Greek.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <functional>
#include <set>
#include <tuple>

#include "readout/AuditReport.h"
#include "ui/MainWindow.h"
#include "ui/PrintPreview.h"
#include "ui/QtTranslation.h"

using namespace korvalen;

namespace {

// Installs the program's translation of Qt's texts for the test's length.
class Installed {
  public:
    // installQtTranslation may give null, which the first test asserts against and the destructor
    // allows for.
    Installed() : translator_(installQtTranslation(*qApp)) {}
    // The guard owns the translator: it is taken out of the application before it is deleted, so
    // that later tests start with Qt's untranslated texts.
    ~Installed() {
        if (!translator_) return;
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    QTranslator* translator() const { return translator_; }

  private:
    QTranslator* translator_;
};

// Runs `inspect` on the next modal dialog of type T that comes up, then closes it.
template <class T>
class ModalWatch {
  public:
    // Has to be constructed before the call that opens the dialog, as that call returns only when
    // the dialog closes. Modal widgets of another type are passed over until a T is active.
    explicit ModalWatch(std::function<void(T&)> inspect) : inspect_(std::move(inspect)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // Stopped first, because the event processing below and in `inspect` could otherwise
            // let the timer find the same dialog again.
            timer_.stop();
            QCoreApplication::processEvents();
            inspect_(*dialog);
            // Set after the inspection and before reject() ends the dialog, so the test can tell a
            // dialog that was inspected from one that did not come up.
            seen_ = true;
            dialog->reject();
        });
        timer_.start();
    }
    bool seen() const { return seen_; }

  private:
    std::function<void(T&)> inspect_;
    QTimer timer_;
    bool seen_ = false;
};

QString buttonText(const QDialogButtonBox& box, QDialogButtonBox::StandardButton which) {
    const QAbstractButton* button = box.button(which);
    // A missing button gives a text that matches no expected caption, so the comparison fails
    // instead of a null pointer being followed.
    return button ? button->text() : QStringLiteral("(no button)");
}

TEST(QtTranslation, TheStandardButtonsSpeakGreek) {
    // Installed before the box is built, because the buttons look up their captions when they are
    // created. An & in a caption marks the shortcut letter.
    Installed greek;
    ASSERT_NE(greek.translator(), nullptr);
    const QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                               QDialogButtonBox::Yes | QDialogButtonBox::No |
                               QDialogButtonBox::Save | QDialogButtonBox::Close);
    EXPECT_EQ(buttonText(box, QDialogButtonBox::Cancel), "Άκυρο");
    EXPECT_EQ(buttonText(box, QDialogButtonBox::Yes), "&Ναι");
    EXPECT_EQ(buttonText(box, QDialogButtonBox::No), "Ό&χι");
    EXPECT_EQ(buttonText(box, QDialogButtonBox::Save), "Αποθήκευση");
    EXPECT_EQ(buttonText(box, QDialogButtonBox::Close), "Κλείσιμο");
}

// The window's own save dialog, as the user sees it: Qt's widget dialog with Greek captions and
// buttons.
TEST(QtTranslation, TheSaveDialogSpeaksGreek) {
    Installed greek;
    QTemporaryDir folder;
    ModalWatch<QFileDialog> watch([](QFileDialog& dialog) {
        // These are the object names Qt gives the parts of its own widget dialog; a native dialog
        // would have no such children.
        EXPECT_EQ(dialog.findChild<QLabel*>("lookInLabel")->text(), "Φάκελος:");
        EXPECT_EQ(dialog.findChild<QLabel*>("fileNameLabel")->text(), "Όνομα &αρχείου:");
        EXPECT_EQ(dialog.findChild<QLabel*>("fileTypeLabel")->text(), "Τύπος αρχείων:");
        const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
        // The file dialog's save button has a shortcut letter, unlike the standard Save button in
        // the test above: Qt looks the two up as separate texts.
        EXPECT_EQ(buttonText(*buttons, QDialogButtonBox::Save), "&Αποθήκευση");
        EXPECT_EQ(buttonText(*buttons, QDialogButtonBox::Cancel), "Άκυρο");
        EXPECT_EQ(dialog.windowTitle(), "Αποθήκευση σε αρχείο");
    });
    // The watch rejects the dialog after inspecting it, so nothing is chosen and the result is
    // empty.
    EXPECT_TRUE(runSaveDialog(nullptr, folder.path(), {"FP700.LOG", "FP700_CAS70000001_2026-01-01"})
                    .isEmpty());
    EXPECT_TRUE(watch.seen());
}

// Saving over a file that exists asks first, with Qt's own question in Greek: «Όχι» leaves the
// dialog open (and then cancelled, nothing chosen), «Ναι» chooses the file.
TEST(QtTranslation, ReplacingAFileAsksFirstInGreek) {
    Installed greek;
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("FP700.LOG");
    {
        // In a block of its own so that the file is written and closed before the dialog looks at
        // the folder.
        QFile existing(path);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old contents");
    }
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        QString title;
        // The question opens from within accept() in the handler below, which does not return
        // until it is answered. A second timer, looking for a QMessageBox, therefore has to do the
        // answering.
        QTimer boxWatch;
        boxWatch.setInterval(20);
        QObject::connect(&boxWatch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            question = box->text();
            title = box->windowTitle();
            box->button(answer)->click();
        });
        boxWatch.start();
        bool accepted = false;
        QTimer dialogWatch;
        dialogWatch.setInterval(20);
        QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            // The flag is set before accept() is called, since that call stays open for the
            // question. With «Ναι» the dialog closes there; with «Όχι» a later tick finds it still
            // up and rejects it. accept() is called through QDialog because QFileDialog makes it
            // protected.
            if (std::exchange(accepted, true))
                dialog->reject();  // still open after «Όχι»
            else
                static_cast<QDialog*>(dialog)->accept();  // «Αποθήκευση», the proposed name
        });
        dialogWatch.start();
        const QString chosen =
            runSaveDialog(nullptr, folder.path(), {"FP700.LOG", "FP700_CAS70000001_2026-01-01"});
        // Checked in both rounds, so the question has to come up whichever way it is answered.
        EXPECT_EQ(question, "Το FP700.LOG υπάρχει ήδη.\nΝα αντικατασταθεί;");
        EXPECT_EQ(title, "Αποθήκευση σε αρχείο");
        EXPECT_EQ(chosen, answer == QMessageBox::Yes ? path : QString());
    }
}

// Asks the program's translation for every text, and notes the ones it has no Greek for.
class MissingTexts : public QTranslator {
  public:
    // Keeps a reference, so the translator passed in has to outlive this object.
    explicit MissingTexts(const QTranslator& greek) : greek_(greek) {}
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        // An empty result means that there is no translation. It is returned as it is, so Qt falls
        // back to the source text and the dialogs still work while the gap is noted.
        const QString greek = greek_.translate(context, source, disambiguation, n);
        // Key names stay as Greek keyboards print them: Ctrl, Shift, Del.
        if (greek.isEmpty() && qstrcmp(context, "QShortcut") != 0)
            missing_.insert({context, source, disambiguation ? disambiguation : ""});
        return greek;
    }
    // The base class has loaded no file and would call itself empty, and installTranslator returns
    // false for an empty translator.
    bool isEmpty() const override { return false; }
    std::string list() const {
        std::string text;
        for (const auto& [context, source, disambiguation] : missing_)
            text += context + " | " + source + " | " + disambiguation + "\n";
        return text;
    }
    bool none() const { return missing_.empty(); }

  private:
    const QTranslator& greek_;
    // Mutable because translate() is const. The set lists a text once however often Qt asks for
    // it, and in a stable order.
    mutable std::set<std::tuple<std::string, std::string, std::string>> missing_;
};

void settle() {
    // Handling an event can post new ones, as showing a window leads to layout and painting, so
    // several rounds are run.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// A widget's context menu, opened as a right click does and closed again.
void openContextMenu(QWidget& widget) {
    // Scheduled before the event is sent, because a menu may run its own event loop inside
    // sendEvent until it is closed.
    QTimer::singleShot(50, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            widget.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&widget, &event);
}

// Every dialog the program can open, in each of its states, with the context menus of its
// fields: no text of Qt's left in English.
TEST(QtTranslation, EveryQtTextOfTheDialogsHasGreek) {
    // Loaded directly and not installed itself, so that Qt's requests pass through MissingTexts.
    // It is declared first and so is destroyed after the object that refers to it.
    QTranslator greek;
    ASSERT_TRUE(greek.load(QStringLiteral(":/korvalen/i18n/qtbase_el.qm")));
    MissingTexts missing(greek);
    QCoreApplication::installTranslator(&missing);
    QTemporaryDir folder;

    {
        ModalWatch<QFileDialog> save([](QFileDialog& dialog) {
            // The detailed view has column headers, whose texts the list view would not ask for.
            dialog.setViewMode(QFileDialog::Detail);
            settle();
        });
        runSaveDialog(nullptr, folder.path(), {"FP500-600.LOG", "FP500_CAS50000001_2026-01-01"});
    }
    for (const auto mode : {QFileDialog::ExistingFile, QFileDialog::Directory}) {
        QFileDialog open(nullptr, QString(), folder.path());
        // A native dialog would bring the platform's texts instead of Qt's.
        open.setOption(QFileDialog::DontUseNativeDialog);
        open.setFileMode(mode);
        open.show();
        settle();
    }
    {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog print(&printer);
        print.show();
        settle();
        // The button that unfolds the options is recognised by its arrows, which do not depend on
        // the language.
        for (QPushButton* button : print.findChildren<QPushButton*>())
            if (button->text().contains(QStringLiteral(">>"))) button->click();  // the options
        settle();
        // One spin box is enough, so the loop stops after the first.
        for (QWidget* field : print.findChildren<QSpinBox*>()) {
            openContextMenu(*field);
            break;
        }
        {
            // Watches for any QDialog. The click below returns when the watch has closed the
            // dialog, so seen() is settled by the check after it.
            ModalWatch<QDialog> properties([](QDialog&) { settle(); });
            print.findChild<QPushButton*>("properties")->click();
            EXPECT_TRUE(properties.seen());
        }
        {
            ModalWatch<QFileDialog> outputFile([](QFileDialog&) { settle(); });
            print.findChild<QToolButton*>("fileBrowser")->click();
            EXPECT_TRUE(outputFile.seen());
        }
        QPageSetupDialog setup(&printer);
        setup.show();
        settle();
    }
    {
        ModalWatch<QDialog> preview([](QDialog&) { settle(); });
        runPrintPreview(nullptr, makeAuditReport(PrinterType::CasioFp700, "CAS70000001",
                                                 QStringLiteral("COM1:"), 0, {}));
    }
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvalen"), QStringLiteral("-"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        // Detailed text makes the message box add its button for showing the details, which has a
        // text of its own.
        box.setDetailedText(QStringLiteral("-"));
        box.show();
        settle();
        QLineEdit line;
        // Building the menu already looks up its texts, so it need not be shown; the caller owns
        // it and deletes it.
        delete line.createStandardContextMenu();
        QTableView grid;
        grid.show();
        settle();
        // Scroll bars have a context menu of their own, with different entries for the two
        // directions.
        openContextMenu(*grid.verticalScrollBar());
        openContextMenu(*grid.horizontalScrollBar());
    }
    // Taken out before `missing` and `greek` go out of scope, and before the result is read.
    QCoreApplication::removeTranslator(&missing);
    EXPECT_TRUE(missing.none()) << "Qt's texts without Greek (context | source | disambiguation):\n"
                                << missing.list();
}

}  // namespace
