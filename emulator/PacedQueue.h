#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

#include "emulator/AdapterHoldBack.h"

namespace korvalen::emu {

// One direction of a serial line at a given speed: bytes put in come out no sooner than the line
// could have carried them, 10 bits a byte, one after the other. Bytes whose time has come are
// handed on together every few milliseconds, as a UART's receive FIFO would, and the last byte
// queued is handed on the moment it is complete (to within the system's sleep precision), so a
// frame's end is never late. With an adapter's latency set, bytes are handed on instead as a
// USB-serial adapter passes them to the host (AdapterHoldBack): in full packets, or once the
// first byte held has waited the latency.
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
    bool empty() const { return segments_.empty() && (!holdBack_ || holdBack_->held() == 0); }
    // Puts a USB-serial adapter with this latency timer at the delivered end; 0 takes it away.
    void setAdapterLatency(qint64 latencyNs);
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
    qint64 nextReleaseNs() const;

    qint64 byteTimeNs_;
    std::function<void(const QByteArray&)> deliver_;
    std::deque<Segment> segments_;
    qint64 lineFreeAtNs_ = 0;
    qint64 dueNs_ = 0;  // when the timer's next delivery is due
    qint64 deliveredUpToNs_ = 0;
    QElapsedTimer clock_;
    QTimer timer_;
    std::optional<AdapterHoldBack> holdBack_;
};

}  // namespace korvalen::emu
