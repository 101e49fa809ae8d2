/*
 * Carries SIGINT and SIGTERM from a signal handler to a StopRequest, through state shared by the
 * whole process. The handler records the number, sets the request and writes a byte to a pipe that
 * a QSocketNotifier watches, so a blocked event loop wakes. catchStopSignals installs the handler
 * for good; a SignalStop adds the pipe and, without that call before it, installs the handler for
 * its own lifetime. On Windows nothing is caught.
 */
#include "common/SignalStop.h"

#include "common/StopRequest.h"

#ifndef _WIN32
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvalen {

#ifndef _WIN32
namespace {

// What the handler may touch: async-signal-safe stores and a write to a pipe.
StopRequest* signalledStop = nullptr;
volatile std::sig_atomic_t caughtSignal = 0;
int wakeFds[2] = {-1, -1};
struct sigaction earlierInt;
struct sigaction earlierTerm;
bool caughtForGood = false;

extern "C" void onStopSignal(int number) {
    caughtSignal = number;
    if (signalledStop) signalledStop->request();
    if (wakeFds[1] >= 0) {
        const char byte = 1;
        // A full pipe refuses the byte, which does no harm: those already in it wake the loop.
        [[maybe_unused]] const auto written = ::write(wakeFds[1], &byte, 1);
    }
}

void installHandler() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &earlierInt);
    ::sigaction(SIGTERM, &action, &earlierTerm);
}

}  // namespace

void catchStopSignals(StopRequest& stop) {
    signalledStop = &stop;
    if (caughtSignal != 0) stop.request();
    // A second installation would save onStopSignal itself as the earlier handler.
    if (caughtForGood) return;
    caughtForGood = true;
    installHandler();
}

int caughtStopSignal() {
    return caughtSignal;
}

SignalStop::SignalStop(StopRequest& stop, QObject* parent) : QObject(parent) {
    // Drops a number left by an earlier SignalStop.
    if (!caughtForGood) caughtSignal = 0;
    signalledStop = &stop;
    if (caughtSignal != 0) stop.request();
    if (::pipe(wakeFds) == 0) {
        // Without O_NONBLOCK a full pipe would stall the handler, and the draining read would
        // block once it is empty.
        for (const int fd : wakeFds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // The notifier's event wakes a wait blocked in the event loop.
        auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [] {
            char bytes[16];
            while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
            }
        });
    }
    // Last, so that a signal arriving at once finds the pointer and the pipe set.
    if (!caughtForGood) installHandler();
}

SignalStop::~SignalStop() {
    if (!caughtForGood) {
        ::sigaction(SIGINT, &earlierInt, nullptr);
        ::sigaction(SIGTERM, &earlierTerm, nullptr);
        signalledStop = nullptr;
    }
    // The handler, which may run on for the rest of the program, stops writing first.
    for (int& fd : wakeFds) {
        const int open = fd;
        fd = -1;
        if (open >= 0) ::close(open);
    }
}

int SignalStop::signalNumber() const {
    return caughtSignal;
}
#else
void catchStopSignals(StopRequest&) {}
int caughtStopSignal() {
    return 0;
}
SignalStop::SignalStop(StopRequest&, QObject* parent) : QObject(parent) {}
SignalStop::~SignalStop() = default;
int SignalStop::signalNumber() const {
    return 0;
}
#endif

}  // namespace korvalen
