// Time from a window program's start to its main window's first paint, with a printer on the
// chosen port that never answers (korvalen-emu --silent): the first connection runs on the
// device's thread and must not hold the paint. Each run is a process of its own, started as the
// program starts, doing what the program's main does with fresh settings; the time runs from
// just before the process is started to the end of the first paint event of the main window.
// Prints every run and the median.
//   bench_first_paint [RUNS]   (default 7; offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "ui/KorvalenApplication.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindowAnchor.h"
#include "ui/MessageWindows.h"
#include "ui/QtTranslation.h"
#include "ui/WindowSettings.h"

using namespace korvalen;

namespace {

// The system's monotonic clock, which a parent and its child read alike.
long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Ends the process once the first paint event of `window` has been handled, printing the time.
class FirstPaint final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // After the event: the children are painted in the same pass.
            QTimer::singleShot(0, [] {
                std::printf("painted %lld\n", monotonicNs());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

  private:
    bool seen_ = false;
};

// The program's own start, as app/main.cpp makes it, with settings in `settingsFile`.
int runWindow(int argc, char** argv, const QString& settingsFile) {
    KorvalenApplication app(argc, argv);
    installQtTranslation(app);
    WindowSettings settings(settingsFile);
    MainWindow mainWindow;
    setMainWindow(&mainWindow);
    createMessageWindows();
    FirstPaint firstPaint;
    mainWindow.installEventFilter(&firstPaint);
    mainWindow.setSettings(&settings);
    mainWindow.show();
    QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.applyDeviceSelection(); });
    QTimer::singleShot(60'000, [] { std::_Exit(3); });
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--window") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        int windowArgc = 1;
        return runWindow(windowArgc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        QProcess printer;
        printer.start(QStringLiteral(KORVALEN_EMU), {"--silent"});
        if (!printer.waitForStarted() || !printer.waitForReadyRead(10'000)) {
            std::fprintf(stderr, "bench_first_paint: korvalen-emu did not start\n");
            return 1;
        }
        const QString address = QString::fromLatin1(printer.readLine().trimmed());
        QTemporaryDir settings;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Whichever COM port the fresh settings choose leads to the silent printer.
        for (int com = 1; com <= 8; ++com)
            environment.insert(QStringLiteral("KORVALEN_COM%1").arg(com), address);
        QProcess window;
        window.setProcessEnvironment(environment);
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const long long started = monotonicNs();
        window.start(QCoreApplication::applicationFilePath(),
                     {"--window", QDir(settings.path()).filePath("korvalen.ini")});
        if (!window.waitForFinished(60'000) || window.exitCode() != 0) {
            std::fprintf(stderr, "bench_first_paint: the window did not paint\n");
            return 1;
        }
        const QByteArray line = window.readAllStandardOutput().trimmed();
        if (!line.startsWith("painted ")) {
            std::fprintf(stderr, "bench_first_paint: unexpected output: %s\n", line.constData());
            return 1;
        }
        seconds.push_back(double(line.mid(8).toLongLong() - started) / 1e9);
        std::printf("run %d: %.3f s\n", run + 1, seconds.back());
        printer.kill();
        printer.waitForFinished();
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("first paint with a silent port, median of %d: %.3f s\n", runs,
                seconds[seconds.size() / 2]);
    return 0;
}
