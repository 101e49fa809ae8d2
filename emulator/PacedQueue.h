#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

// One direction of a serial line at a given speed: bytes put in come out no sooner than the line
// could have carried them, 10 bits a byte, one after the other. Bytes whose time has come are
// handed on together every few milliseconds, as a UART's receive FIFO would, and the last byte
// queued is handed on the moment it is complete, so a frame's end is never late.
class PacedQueue : public QObject {
    Q_OBJECT

  public:
    // `baud` 0 passes bytes on at once.
    PacedQueue(int baud, std::function<void(const QByteArray&)> deliver, QObject* parent = nullptr);

    void Put(const QByteArray& bytes);
    void Clear();
    bool Empty() const { return FSegments.empty(); }

    // Nanoseconds the line needs for `count` bytes.
    qint64 WireTimeNs(qint64 count) const { return count * FByteTimeNs; }
    // The queue's clock, shared with a frame log.
    qint64 NowNs() const { return FClock.nsecsElapsed(); }
    void SetClock(const QElapsedTimer& clock) { FClock = clock; }

  private:
    struct Segment {
        qint64 startNs;  // when the line starts on its first byte
        QByteArray bytes;
    };
    void DeliverDue();
    void Schedule();

    qint64 FByteTimeNs;
    std::function<void(const QByteArray&)> FDeliver;
    std::deque<Segment> FSegments;
    qint64 FLineFreeAtNs = 0;
    QElapsedTimer FClock;
    QTimer FTimer;
};
