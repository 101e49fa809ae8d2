#include "serial/LowLatency.h"

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace korvalen {

#ifdef Q_OS_LINUX

namespace {

bool readSerialInfo(int fd, serial_struct& info) {
    return fd >= 0 && ::ioctl(fd, TIOCGSERIAL, &info) == 0;
}

}  // namespace

LowLatencyRequest requestLowLatency(qintptr handle) {
    const int fd = int(handle);
    serial_struct info{};
    if (!readSerialInfo(fd, info)) return {LowLatency::Refused, false};
    if (info.flags & ASYNC_LOW_LATENCY) return {LowLatency::Granted, false};
    info.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &info) != 0) return {LowLatency::Refused, false};
    // Some drivers take the call and drop the flag: believe only what reads back.
    if (!readSerialInfo(fd, info) || !(info.flags & ASYNC_LOW_LATENCY))
        return {LowLatency::Refused, false};
    return {LowLatency::Granted, true};
}

void releaseLowLatency(qintptr handle) {
    const int fd = int(handle);
    serial_struct info{};
    if (!readSerialInfo(fd, info) || !(info.flags & ASYNC_LOW_LATENCY)) return;
    info.flags &= ~ASYNC_LOW_LATENCY;
    (void)::ioctl(fd, TIOCSSERIAL, &info);
}

#else

// Elsewhere the adapter's latency is a setting of its driver (on Windows the port's advanced
// properties in the Device Manager), out of a program's reach.
LowLatencyRequest requestLowLatency(qintptr) {
    return {LowLatency::Refused, false};
}

void releaseLowLatency(qintptr) {}

#endif

}  // namespace korvalen
