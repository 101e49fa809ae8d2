/*
 * Wraps a single QTimer and passes its timeout on as the object's own signal.
 */
#include "common/IntervalTimer.h"

TIntervalTimer::TIntervalTimer(QObject* parent, int intervalMs) : QObject(parent) {
    // Qt's default coarse timer may be off by 5%, 50 ms at 1000.
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(intervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TIntervalTimer::timeout);
}

void TIntervalTimer::setInterval(int intervalMs) {
    FTimer.setInterval(intervalMs);
}

void TIntervalTimer::setEnabled(bool enabled) {
    if (enabled == FTimer.isActive()) return;
    if (enabled)
        FTimer.start();
    else
        FTimer.stop();
}
