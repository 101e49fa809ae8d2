#include "emulator/PacedQueue.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace korvalen::emu {

namespace {
// How often bytes that are due but not the last of the queue are handed on.
constexpr qint64 BatchIntervalNs = 8'000'000;
constexpr qint64 NsPerMs = 1'000'000;
// Event dispatchers wake in whole milliseconds, rounded up; the timer aims this much early and
// the rest is slept, so a frame's last byte leaves within microseconds of its time on the line.
constexpr qint64 TimerLeadNs = 1'000'000;
constexpr qint64 LongestSleepNs = 3'000'000;
// Sleeps `ns` as exactly as the system allows: a Linux thread's sleeps otherwise run up to 50 us
// long, which the line's timing would show.
void sleepPrecisely(qint64 ns) {
#ifdef Q_OS_LINUX
    static thread_local const bool exactSleeps = ::prctl(PR_SET_TIMERSLACK, 1UL) == 0;
    (void)exactSleeps;
#endif
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace

PacedQueue::PacedQueue(int baud, std::function<void(const QByteArray&)> deliver, QObject* parent)
    : QObject(parent),
      byteTimeNs_(baud > 0 ? 10'000'000'000LL / baud : 0),
      deliver_(std::move(deliver)) {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PacedQueue::deliverDue);
}

void PacedQueue::setAdapterLatency(qint64 latencyNs) {
    if (latencyNs > 0)
        holdBack_.emplace(latencyNs);
    else
        holdBack_.reset();
}

void PacedQueue::put(const QByteArray& bytes, qint64 earliestStartNs) {
    if (bytes.isEmpty()) return;
    if (byteTimeNs_ == 0 && holdBack_) {
        // An unpaced line: the bytes are on the adapter's side at once.
        const qint64 now = nowNs();
        holdBack_->hold(bytes, now, 0);
        const QByteArray released = holdBack_->release(now);
        schedule();
        if (!released.isEmpty()) deliver_(released);
        return;
    }
    if (byteTimeNs_ == 0) {
        deliver_(bytes);
        return;
    }
    const qint64 start = std::max(earliestStartNs < 0 ? nowNs() : earliestStartNs, lineFreeAtNs_);
    segments_.push_back({start, bytes});
    lineFreeAtNs_ = start + wireTimeNs(bytes.size());
    schedule();
}

void PacedQueue::clear() {
    segments_.clear();
    if (holdBack_) holdBack_->clear();
    timer_.stop();
}

void PacedQueue::deliverDue() {
    qint64 now = nowNs();
    if (dueNs_ > now) {
        if (dueNs_ - now > LongestSleepNs) {
            schedule();
            return;
        }
        sleepPrecisely(dueNs_ - now);
        now = nowNs();
    }
    QByteArray due;
    while (!segments_.empty()) {
        Segment& segment = segments_.front();
        const qint64 complete =
            std::min<qint64>((now - segment.startNs) / byteTimeNs_, segment.bytes.size());
        if (complete <= 0) break;
        if (holdBack_)
            holdBack_->hold(segment.bytes.left(complete), segment.startNs + byteTimeNs_,
                            byteTimeNs_);
        else
            due += segment.bytes.left(complete);
        deliveredUpToNs_ = segment.startNs + wireTimeNs(complete);
        if (complete < segment.bytes.size()) {
            segment.bytes.remove(0, complete);
            segment.startNs += wireTimeNs(complete);
            break;
        }
        segments_.pop_front();
    }
    if (holdBack_) due = holdBack_->release(now);
    schedule();
    if (!due.isEmpty()) deliver_(due);
}

void PacedQueue::schedule() {
    if (empty()) {
        timer_.stop();
        return;
    }
    const qint64 now = nowNs();
    qint64 next = 0;
    if (holdBack_) {
        next = nextReleaseNs();
    } else {
        const Segment& first = segments_.front();
        const qint64 firstByteDone = first.startNs + byteTimeNs_;
        const qint64 lastByteDone = lineFreeAtNs_;
        next = std::min(lastByteDone, std::max(firstByteDone, now + BatchIntervalNs));
    }
    dueNs_ = next;
    timer_.start(int(std::max<qint64>(0, (next - now - TimerLeadNs) / NsPerMs)));
}

// The adapter's next release: the latency's end for the bytes held (or, none held, for the next
// byte to come), unless the packet fills first.
qint64 PacedQueue::nextReleaseNs() const {
    const qint64 latency = holdBack_->latencyNs();
    qint64 next = std::numeric_limits<qint64>::max();
    if (const std::optional<qint64> timeout = holdBack_->timeoutNs())
        next = *timeout;
    else if (!segments_.empty())
        next = segments_.front().startNs + byteTimeNs_ + latency;
    qint64 missing = holdBack_->packetBytes() - holdBack_->held();
    if (missing <= 0) return std::min(next, nowNs());
    for (const Segment& segment : segments_) {
        if (segment.bytes.size() >= missing)
            return std::min(next, segment.startNs + missing * byteTimeNs_);
        missing -= segment.bytes.size();
    }
    return next;
}

}  // namespace korvalen::emu
