#include "emulator/PacedQueue.h"

#include <algorithm>

namespace korvalen::emu {

namespace {
// How often bytes that are due but not the last of the queue are handed on.
constexpr qint64 BatchIntervalNs = 8'000'000;
constexpr qint64 NsPerMs = 1'000'000;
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

void PacedQueue::put(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (byteTimeNs_ == 0) {
        deliver_(bytes);
        return;
    }
    const qint64 start = std::max(nowNs(), lineFreeAtNs_);
    segments_.push_back({start, bytes});
    lineFreeAtNs_ = start + wireTimeNs(bytes.size());
    schedule();
}

void PacedQueue::clear() {
    segments_.clear();
    timer_.stop();
}

void PacedQueue::deliverDue() {
    const qint64 now = nowNs();
    QByteArray due;
    while (!segments_.empty()) {
        Segment& segment = segments_.front();
        const qint64 complete =
            std::min<qint64>((now - segment.startNs) / byteTimeNs_, segment.bytes.size());
        if (complete <= 0) break;
        due += segment.bytes.left(complete);
        if (complete < segment.bytes.size()) {
            segment.bytes.remove(0, complete);
            segment.startNs += wireTimeNs(complete);
            break;
        }
        segments_.pop_front();
    }
    schedule();
    if (!due.isEmpty()) deliver_(due);
}

void PacedQueue::schedule() {
    if (segments_.empty()) {
        timer_.stop();
        return;
    }
    const qint64 now = nowNs();
    const Segment& first = segments_.front();
    const qint64 firstByteDone = first.startNs + byteTimeNs_;
    const qint64 lastByteDone = lineFreeAtNs_;
    const qint64 next = std::min(lastByteDone, std::max(firstByteDone, now + BatchIntervalNs));
    const qint64 waitMs = std::max<qint64>(0, (next - now + NsPerMs - 1) / NsPerMs);
    timer_.start(int(waitMs));
}

}  // namespace korvalen::emu
