#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/KorvalenApplication.h"
#include "ui/MessageDialogs.h"
#include "ui/TForm1.h"

namespace {

// Hidden options for the screenshot script, not for users: `--screenshot FILE` saves a picture
// of the main window and ends the program; `--auto-read` presses "Ανάγνωση" first.
struct ScreenshotRequest {
    QString file;
    bool autoRead = false;
};

ScreenshotRequest ScreenshotOptions(int argc, char** argv) {
    ScreenshotRequest request;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            request.file = QString::fromLocal8Bit(argv[++i]);
        else if (std::strcmp(argv[i], "--auto-read") == 0)
            request.autoRead = true;
    }
    return request;
}

bool SaveScreenshot(TForm1& form, const QString& file) {
    const bool saved = form.grab().toImage().save(file, "PNG");
    std::printf("%s\n", qPrintable(saved ? file : QStringLiteral("screenshot not saved: ") + file));
    std::fflush(stdout);
    return saved;
}

void TakeScreenshot(TForm1& form, const ScreenshotRequest& request) {
    // A read that ends in a message waits for the user; the picture is taken all the same.
    QTimer::singleShot(120'000, &form, [&form, request] {
        SaveScreenshot(form, request.file);
        std::quick_exit(2);
    });
    QTimer::singleShot(0, &form, [&form, request] {
        if (request.autoRead) form.ReadButtonClick();
        QTimer::singleShot(500, &form, [&form, request] {
            QCoreApplication::exit(SaveScreenshot(form, request.file) ? 0 : 1);
        });
    });
}

}  // namespace

int main(int argc, char** argv) {
    KorvalenApplication app(argc, argv);
    const ScreenshotRequest screenshot = ScreenshotOptions(argc, argv);
    int result = 0;
    {
        TForm1 form;
        CreateMessageWindows();
        SetMainWindow(&form);
        QObject::connect(&form, &TForm1::Closed, &app, &QCoreApplication::quit);

        // The first device selection: the device is connected before the window is first shown.
        form.ComboBox1Change();

        form.show();  // maximised
        if (!screenshot.file.isEmpty()) TakeScreenshot(form, screenshot);
        result = app.exec();
    }
    DestroyMessageWindows();
    return result;
}
