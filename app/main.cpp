#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/KorvalenApplication.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialogs.h"
#include "ui/WindowSettings.h"

using namespace korvalen;

namespace {

// Hidden options for the screenshot script, not for users: `--screenshot FILE` saves a picture
// of the main window and ends the program; `--auto-read` presses "Ανάγνωση" first, after
// choosing the FP-700 with `--fp700`; `--whole-screen` takes the whole screen instead (the window
// manager's frames, message windows). A message that waits for the user is pictured half a second
// after it comes up.
struct ScreenshotRequest {
    QString file;
    bool autoRead = false;
    bool fp700 = false;
    bool wholeScreen = false;
};

ScreenshotRequest screenshotOptions(int argc, char** argv) {
    ScreenshotRequest request;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            request.file =
                QString::fromLocal8Bit(argv[++i]);  // a file name, in the system's encoding
        else if (std::strcmp(argv[i], "--auto-read") == 0)
            request.autoRead = true;
        else if (std::strcmp(argv[i], "--fp700") == 0)
            request.fp700 = true;
        else if (std::strcmp(argv[i], "--whole-screen") == 0)
            request.wholeScreen = true;
    }
    return request;
}

bool saveScreenshot(MainWindow& form, const ScreenshotRequest& request) {
    const QString& file = request.file;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap picture = request.wholeScreen && screen ? screen->grabWindow(0) : form.grab();
    const bool saved = picture.toImage().save(file, "PNG");
    std::printf("%s\n", qPrintable(saved ? file : QStringLiteral("screenshot not saved: ") + file));
    std::fflush(stdout);
    return saved;
}

void takeScreenshot(MainWindow& form, const ScreenshotRequest& request) {
    // A read that ends in a message waits for the user; the picture is taken all the same.
    QTimer::singleShot(120'000, &form, [&form, request] {
        saveScreenshot(form, request);
        std::quick_exit(2);
    });
    auto* modalWatch = new QTimer(&form);
    QObject::connect(modalWatch, &QTimer::timeout, &form, [&form, request, modalWatch] {
        if (!QApplication::activeModalWidget()) return;
        modalWatch->stop();
        QTimer::singleShot(500, &form, [&form, request] {
            std::quick_exit(saveScreenshot(form, request) ? 0 : 1);
        });
    });
    modalWatch->start(100);
    QTimer::singleShot(0, &form, [&form, request] {
        if (request.fp700) {
            form.controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
            form.applyDeviceSelection();
        }
        if (request.autoRead) form.readFiscalMemory();
        QTimer::singleShot(500, &form, [&form, request] {
            QCoreApplication::exit(saveScreenshot(form, request) ? 0 : 1);
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    KorvalenApplication app(argc, argv);
    const ScreenshotRequest screenshot = screenshotOptions(argc, argv);
    int result = 0;
    {
        WindowSettings settings;
        MainWindow form;
        setMainWindow(&form);
        createMessageWindows();
        QObject::connect(&form, &MainWindow::closed, &app, &QCoreApplication::quit);

        // The user's own type, port and speed are chosen before the first connection is made.
        form.setSettings(&settings);
        // The first device selection: the device is connected before the window is first shown.
        form.applyDeviceSelection();

        form.show();  // maximised
        if (!screenshot.file.isEmpty()) takeScreenshot(form, screenshot);
        result = app.exec();
    }
    destroyMessageWindows();
    return result;
}
