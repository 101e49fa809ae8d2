/*
 * Forwards the timeouts of a precise QTimer as a signal of its own; the interval and the on/off
 * state are kept only in that timer.
 */
#include "clock/IntervalTimer.h"

namespace korvalen {

IntervalTimer::IntervalTimer(QObject* parent, int intervalMs) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &IntervalTimer::timeout);
}

void IntervalTimer::setInterval(int intervalMs) {
    // On a running timer Qt starts the countdown afresh with the new interval.
    timer_.setInterval(intervalMs);
}

void IntervalTimer::setEnabled(bool enabled) {
    if (enabled == timer_.isActive()) return;
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

}  // namespace korvalen
