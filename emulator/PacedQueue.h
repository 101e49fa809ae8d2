#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace korvalen::emu {

// One direction of a serial line at a given speed: bytes put in come out no sooner than the line
// could have carried them, 10 bits a byte, one after the other. Bytes whose time has come are
// handed on together every few milliseconds, as a UART's receive FIFO would, and the last byte
// queued is handed on the moment it is complete (to within the system's sleep precision), so a
// frame's end is never late.
class PacedQueue : public QObject {
    Q_OBJECT

  public:
    // `baud` 0 passes bytes on at once.
    PacedQueue(int baud, std::function<void(const QByteArray&)> deliver, QObject* parent = nullptr);

    // The line starts on `bytes` once it is free, and no sooner than `earliestStartNs` on the
    // queue's clock (-1: now). An earlier start lets an answer begin at the moment that prompted
    // it, so the time spent making it is not put on the line.
    void put(const QByteArray& bytes, qint64 earliestStartNs = -1);
    void clear();
    bool empty() const { return segments_.empty(); }
    // When the last byte handed on was complete on the line.
    qint64 deliveredUpToNs() const { return deliveredUpToNs_; }

    // Nanoseconds the line needs for `count` bytes.
    qint64 wireTimeNs(qint64 count) const { return count * byteTimeNs_; }
    // The queue's clock, shared with a frame log.
    qint64 nowNs() const { return clock_.nsecsElapsed(); }
    void setClock(const QElapsedTimer& clock) { clock_ = clock; }

  private:
    struct Segment {
        qint64 startNs;  // when the line starts on its first byte
        QByteArray bytes;
    };
    void deliverDue();
    void schedule();

    qint64 byteTimeNs_;
    std::function<void(const QByteArray&)> deliver_;
    std::deque<Segment> segments_;
    qint64 lineFreeAtNs_ = 0;
    qint64 dueNs_ = 0;  // when the timer's next delivery is due
    qint64 deliveredUpToNs_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
};

}  // namespace korvalen::emu
