#include "ui/WindowCommandLine.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QPageSetupDialog>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ui/AboutBox.h"
#include "ui/ArchiveDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialog.h"

namespace korvalen {

namespace {

// What --dialog opens after the read and pictures alone: the save dialog, the print preview, the
// print and page setup dialogs (as the preview opens them), the help window at its start or at
// the messages table, the about box, the guide «Τι να κάνω;» opens from the message the read
// ends in, and the archive's dialog. A message that waits for the user is pictured half a second
// after it comes up.
const QStringList DialogNames{"save",       "print-preview", "print",
                              "page-setup", "guide",         "guide-messages",
                              "about",      "what-to-do",    "archive"};

void openDialog(MainWindow& mainWindow, const QString& name) {
    if (name == QLatin1String("save")) {
        mainWindow.saveToFile();
    } else if (name == QLatin1String("print-preview")) {
        mainWindow.printReport();
    } else if (name == QLatin1String("about")) {
        showAbout(&mainWindow);
    } else if (name == QLatin1String("archive")) {
        mainWindow.showArchive();
    } else if (name.startsWith(QLatin1String("guide"))) {
        showGuide(&mainWindow,
                  name == QLatin1String("guide-messages") ? QStringLiteral("minimata") : QString());
    } else {
        QPrinter printer(QPrinter::HighResolution);
        if (name == QLatin1String("print")) {
            QPrintDialog dialog(&printer, &mainWindow);
            dialog.exec();
        } else {
            QPageSetupDialog dialog(&printer, &mainWindow);
            dialog.exec();
        }
    }
}

QList<QCommandLineOption> hiddenOptions() {
    QCommandLineOption screenshot("screenshot", "Save a picture of the window to FILE and end.",
                                  "file");
    QCommandLineOption autoRead("auto-read", "Press «Ανάγνωση» before the picture.");
    QCommandLineOption fp700("fp700", "Choose «Casio FP700» before the read.");
    QCommandLineOption wholeScreen("whole-screen", "Picture the whole screen.");
    QCommandLineOption dialog("dialog", "Open the dialog NAME after the read and picture it.",
                              "name");
    for (QCommandLineOption* option : {&screenshot, &autoRead, &fp700, &wholeScreen, &dialog})
        option->setFlags(QCommandLineOption::HiddenFromHelp);
    return {screenshot, autoRead, fp700, wholeScreen, dialog};
}

bool saveScreenshot(MainWindow& mainWindow, const ScreenshotRequest& request) {
    const QString& file = request.file;
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool helpWindow = request.dialog.startsWith(QLatin1String("guide")) ||
                            request.dialog == QLatin1String("what-to-do");
    QWidget* modal = helpWindow ? mainWindow.findChild<QWidget*>(QStringLiteral("helpWindow"))
                     : request.dialog == QLatin1String("archive")
                         ? static_cast<QWidget*>(mainWindow.archiveDialog())
                         : QApplication::activeModalWidget();
    const QPixmap picture = request.wholeScreen && screen        ? screen->grabWindow(0)
                            : !request.dialog.isEmpty() && modal ? modal->grab()
                                                                 : mainWindow.grab();
    const bool saved = picture.toImage().save(file, "PNG");
    std::printf("%s\n", qPrintable(saved ? file : QStringLiteral("screenshot not saved: ") + file));
    std::fflush(stdout);
    return saved;
}

CommandLineOutcome checkedOutcome(CommandLine& commandLine, const QStringList& arguments) {
    const CommandLineOutcome outcome = commandLine.parse(arguments);
    if (outcome == CommandLineOutcome::Run && commandLine.isSet("auto-read") &&
        !commandLine.isSet("screenshot"))
        return commandLine.fail(QStringLiteral("--auto-read goes with --screenshot"));
    if (outcome == CommandLineOutcome::Run && commandLine.isSet("dialog") &&
        (!commandLine.isSet("screenshot") || !DialogNames.contains(commandLine.value("dialog"))))
        return commandLine.fail(QStringLiteral("--dialog takes %1, with --screenshot")
                                    .arg(DialogNames.join(QStringLiteral(", "))));
    return outcome;
}

}  // namespace

QString windowDescription() {
    return QStringLiteral(
        "Korvalen: reads the fiscal memory of CASIO FP-500/FP-600/FP-700 fiscal printers over\n"
        "RS-232 into a grid and saves it to a file.");
}

QList<QCommandLineOption> windowCommandOptions() {
    return hiddenOptions();
}

CommandLineOutcome parseWindowArguments(CommandLine& commandLine, const QStringList& arguments,
                                        ScreenshotRequest& screenshot) {
    const CommandLineOutcome outcome = checkedOutcome(commandLine, arguments);
    if (outcome != CommandLineOutcome::Run) return outcome;
    screenshot = {commandLine.value("screenshot"), commandLine.isSet("auto-read"),
                  commandLine.isSet("fp700"), commandLine.isSet("whole-screen"),
                  commandLine.value("dialog")};
    return outcome;
}

void takeScreenshot(MainWindow& mainWindow, const ScreenshotRequest& request) {
    // A read that ends in a message waits for the user; the picture is taken all the same.
    QTimer::singleShot(120'000, &mainWindow, [&mainWindow, request] {
        saveScreenshot(mainWindow, request);
        std::quick_exit(2);
    });
    auto* modalWatch = new QTimer(&mainWindow);
    QObject::connect(modalWatch, &QTimer::timeout, &mainWindow, [&mainWindow, request, modalWatch] {
        if (!QApplication::activeModalWidget()) return;
        modalWatch->stop();
        if (request.dialog == QLatin1String("what-to-do")) {
            auto* message = qobject_cast<MessageDialog*>(QApplication::activeModalWidget());
            if (message && message->helpButton->isVisible()) message->helpButton->click();
        }
        // A dialog's contents (the preview's pages) are drawn once it is up.
        QTimer::singleShot(request.dialog.isEmpty() ? 500 : 1500, &mainWindow,
                           [&mainWindow, request] {
                               std::quick_exit(saveScreenshot(mainWindow, request) ? 0 : 1);
                           });
    });
    modalWatch->start(100);
    QTimer::singleShot(0, &mainWindow, [&mainWindow, request] {
        if (request.fp700) {
            mainWindow.controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
            mainWindow.applyDeviceSelection();
        }
        if (request.autoRead) mainWindow.readFiscalMemory();
        // The picture waits for the connection and the read to end.
        auto* once = new QObject(&mainWindow);
        QObject::connect(&mainWindow, &MainWindow::deviceIdle, once, [&mainWindow, request, once] {
            once->deleteLater();
            if (request.dialog == QLatin1String("what-to-do")) return;  // the modal watch's
            if (!request.dialog.isEmpty()) {
                openDialog(mainWindow, request.dialog);  // pictured by the modal watch
                // The help window and the archive's are no modal dialogs: pictured once they
                // have laid out their pages (the archive's lists come from its thread).
                if (request.dialog.startsWith(QLatin1String("guide")) ||
                    request.dialog == QLatin1String("archive"))
                    QTimer::singleShot(1500, &mainWindow, [&mainWindow, request] {
                        std::quick_exit(saveScreenshot(mainWindow, request) ? 0 : 1);
                    });
                return;
            }
            QTimer::singleShot(500, &mainWindow, [&mainWindow, request] {
                QCoreApplication::exit(saveScreenshot(mainWindow, request) ? 0 : 1);
            });
        });
    });
}

}  // namespace korvalen
