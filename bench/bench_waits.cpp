// How much processor the idle waits use: CPU time over wall time for a delay of about two
// seconds (waitTicks) and for a wait on CTS that never comes (waitUntil on a port's cts()), on a
// closed port and on a network port that is open to a server (in this process) that keeps CTS
// off.
// The goal is under 2 %: a waiting program should leave the machine alone.
//
//   bench_waits [runs]      (default 3 runs of each; exit status 1 when a run misses the goal)
#include <sys/resource.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "clock/TickSource.h"
#include "clock/TickTimer.h"
#include "clock/Wait.h"
#include "emulator/Rfc2217Server.h"
#include "serial/ComPort.h"
#include "serial/Rfc2217Line.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

constexpr std::int32_t TwoSecondsInTicks = 36;  // 36 to 37 ticks of 55 ms
constexpr double GoalPercent = 2.0;

std::chrono::microseconds processCpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

struct Measurement {
    double wallMs = 0;
    double cpuMs = 0;
    long passes = 0;  // passes of event processing, where the wait counts them
    double percent() const { return wallMs > 0 ? 100.0 * cpuMs / wallMs : 0; }
};

Measurement measure(const std::function<long()>& wait) {
    const auto cpuBefore = processCpuTime();
    const auto wallBefore = std::chrono::steady_clock::now();
    const long passes = wait();
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    const auto cpu = processCpuTime() - cpuBefore;
    return {std::chrono::duration<double, std::milli>(wall).count(),
            std::chrono::duration<double, std::milli>(cpu).count(), passes};
}

bool report(const char* name, const std::vector<Measurement>& runs) {
    bool met = true;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Measurement& m = runs[i];
        std::printf("%-34s run %zu: wall %8.1f ms  cpu %7.2f ms  cpu/wall %6.3f %%", name, i + 1,
                    m.wallMs, m.cpuMs, m.percent());
        if (m.passes > 0) std::printf("  passes %ld", m.passes);
        std::printf("\n");
        met = met && m.percent() < GoalPercent;
    }
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TickSource& clock = systemTickSource();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    const auto waitForCts = [&clock](SerialPort& port) {
        return [&clock, &port] {
            long passes = 0;
            TickTimer timer;
            startTickTimer(clock, timer, TwoSecondsInTicks);
            waitUntil(clock, timer, [&] {
                ++passes;
                return port.cts();
            });
            return passes;
        };
    };

    // Ports that never see CTS: one closed, as when no printer is wired, and one open on a
    // network port whose far end keeps CTS off, so its socket sits in the event loop as well.
    ComPort closedPort;
    Rfc2217Server server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen on loopback: %s\n", qPrintable(server.errorString()));
        return 2;
    }
    Rfc2217Line networkPort(server.address());
    try {
        networkPort.open();
    } catch (const SerialPortError& error) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(server.address()), error.what());
        return 2;
    }

    std::vector<Measurement> delays, closedWaits, networkWaits;
    waitTicks(clock, 1);  // the first pass sets up the event dispatcher and the wake-up timer
    for (int i = 0; i < runs; ++i) {
        delays.push_back(measure([&clock] {
            waitTicks(clock, TwoSecondsInTicks);
            return 0L;
        }));
        closedWaits.push_back(measure(waitForCts(closedPort)));
        networkWaits.push_back(measure(waitForCts(networkPort)));
    }
    bool met = report("WaitTicks(36)", delays);
    met = report("WaitUntil(cts), closed port", closedWaits) && met;
    met = report("WaitUntil(cts), open network port", networkWaits) && met;
    std::printf("goal: cpu/wall under %.1f %% in every run: %s\n", GoalPercent,
                met ? "met" : "missed");
    return met ? 0 : 1;
}
