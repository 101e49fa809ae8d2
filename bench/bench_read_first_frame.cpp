// Time from a click on «Ανάγνωση» to the read's first frame on the wire: the program's window,
// connected to korvalen-emu (fp700-small, paced at 38,400 bit/s) on COM1, reads it RUNS times;
// each time runs from the click to the moment the emulator's frame log, read as it is written,
// shows the first host frame after it (the frame's own wire time, a few ms, included). Prints
// every run and the median.
//   bench_read_first_frame [RUNS]   (default 7; offscreen unless QT_QPA_PLATFORM says otherwise)
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "casio/PrinterTypes.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindows.h"
#include "ui/PortList.h"

using namespace korvalen;

namespace {

// Runs the event loop until `done` holds, looked at whenever poke() is called (by the signals
// the bench waits on) or `ms` have passed; false on the time-out.
class Waiter {
  public:
    void poke() {
        if (loop_) loop_->quit();
    }
    bool until(const std::function<bool()>& done, int ms) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            const qint64 left = ms - waited.elapsed();
            if (left <= 0) return false;
            QEventLoop loop;
            loop_ = &loop;
            QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
            loop.exec();
            loop_ = nullptr;
        }
        return true;
    }

  private:
    QEventLoop* loop_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QProcess printer;
    printer.start(QStringLiteral(KORVALEN_EMU), {"--fixture", "fp700-small", "--frame-log", "-"});
    if (!printer.waitForStarted() || !printer.waitForReadyRead(10'000)) {
        std::fprintf(stderr, "bench_read_first_frame: korvalen-emu did not start\n");
        return 1;
    }
    qputenv("KORVALEN_COM1", printer.readLine().trimmed());

    // The frame log's host frames, timed as they arrive here.
    Waiter waiter;
    QElapsedTimer clock;
    clock.start();
    qint64 firstHostFrameAt = -1;
    QByteArray pending;
    QObject::connect(&printer, &QProcess::readyReadStandardError, [&] {
        pending += printer.readAllStandardError();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            if (firstHostFrameAt < 0 && pending.left(end).contains(" host "))
                firstHostFrameAt = clock.nsecsElapsed();
        }
        waiter.poke();
    });

    std::vector<double> seconds;
    int exitCode = 0;
    {
        createMessageWindows();
        MainWindow window;
        window.setMessageDialog([](const QString& text, MessageKind) {
            std::fprintf(stderr, "bench_read_first_frame: message: %s\n", qPrintable(text));
            return 1;
        });
        window.controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
        window.controls().portList->setCurrentIndex(
            window.controls().portList->findData(QStringLiteral("COM1:"), PortList::NameRole));
        window.show();
        bool idle = false;
        QObject::connect(&window, &MainWindow::deviceIdle, [&] {
            idle = true;
            waiter.poke();
        });
        window.applyDeviceSelection();
        if (!waiter.until([&] { return idle; }, 60'000)) {
            std::fprintf(stderr, "bench_read_first_frame: the connection did not end\n");
            return 1;
        }
        for (int run = 0; run < runs && exitCode == 0; ++run) {
            bool ended = false;
            const auto connection = QObject::connect(&window, &MainWindow::readEnded, [&] {
                ended = true;
                waiter.poke();
            });
            firstHostFrameAt = -1;
            const qint64 clicked = clock.nsecsElapsed();
            window.controls().readButton->click();
            if (!waiter.until([&] { return firstHostFrameAt >= 0; }, 60'000) ||
                !waiter.until([&] { return ended && !window.deviceBusy(); }, 120'000)) {
                std::fprintf(stderr, "bench_read_first_frame: the read did not end\n");
                exitCode = 1;
            } else {
                seconds.push_back(double(firstHostFrameAt - clicked) / 1e9);
                std::printf("run %d: %.1f ms\n", run + 1, seconds.back() * 1e3);
                std::fflush(stdout);
            }
            QObject::disconnect(connection);
        }
    }
    destroyMessageWindows();
    printer.kill();
    printer.waitForFinished();
    if (exitCode != 0) return exitCode;
    std::sort(seconds.begin(), seconds.end());
    std::printf("«Ανάγνωση» to the first frame on the wire, median of %d: %.1f ms\n", runs,
                seconds[seconds.size() / 2] * 1e3);
    return 0;
}
