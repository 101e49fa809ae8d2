#include "emulator/PacedQueue.h"

#include <algorithm>

namespace {
// How often bytes that are due but not the last of the queue are handed on.
constexpr qint64 BatchIntervalNs = 8'000'000;
constexpr qint64 NsPerMs = 1'000'000;
}  // namespace

PacedQueue::PacedQueue(int baud, std::function<void(const QByteArray&)> deliver, QObject* parent)
    : QObject(parent),
      FByteTimeNs(baud > 0 ? 10'000'000'000LL / baud : 0),
      FDeliver(std::move(deliver)) {
    FClock.start();
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &PacedQueue::DeliverDue);
}

void PacedQueue::Put(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (FByteTimeNs == 0) {
        FDeliver(bytes);
        return;
    }
    const qint64 start = std::max(NowNs(), FLineFreeAtNs);
    FSegments.push_back({start, bytes});
    FLineFreeAtNs = start + WireTimeNs(bytes.size());
    Schedule();
}

void PacedQueue::Clear() {
    FSegments.clear();
    FTimer.stop();
}

void PacedQueue::DeliverDue() {
    const qint64 now = NowNs();
    QByteArray due;
    while (!FSegments.empty()) {
        Segment& segment = FSegments.front();
        const qint64 complete =
            std::min<qint64>((now - segment.startNs) / FByteTimeNs, segment.bytes.size());
        if (complete <= 0) break;
        due += segment.bytes.left(complete);
        if (complete < segment.bytes.size()) {
            segment.bytes.remove(0, complete);
            segment.startNs += WireTimeNs(complete);
            break;
        }
        FSegments.pop_front();
    }
    Schedule();
    if (!due.isEmpty()) FDeliver(due);
}

void PacedQueue::Schedule() {
    if (FSegments.empty()) {
        FTimer.stop();
        return;
    }
    const qint64 now = NowNs();
    const Segment& first = FSegments.front();
    const qint64 firstByteDone = first.startNs + FByteTimeNs;
    const qint64 lastByteDone = FLineFreeAtNs;
    const qint64 next = std::min(lastByteDone, std::max(firstByteDone, now + BatchIntervalNs));
    const qint64 waitMs = std::max<qint64>(0, (next - now + NsPerMs - 1) / NsPerMs);
    FTimer.start(int(waitMs));
}
