/*
 * Plays the far end of a serial line from memory. feed() queues a burst and posts one event for
 * it; the event loop later moves the burst into the receive buffer and announces it, and
 * readByte() takes it from there. Opens, closes, writes and line changes go into one ordered
 * record, from which writes() and rtsChanges() pick theirs.
 */
#include "tests/support/ScriptedSerialPort.h"

#include <QCoreApplication>
#include <QEvent>

using namespace korvalen;

void ScriptedSerialPort::failOpen(int times, const QString& reason) {
    openFailures_ = times;
    openFailureReason_ = reason;
}

// Unlike close(), this records no Close event and keeps the unread bytes; a close() that follows
// returns early, since the port already counts as closed.
void ScriptedSerialPort::loseLine(const QString& reason) {
    open_ = false;
    emit lineLost(reason);
}

namespace {

// One posted event per burst, delivered in order with every other posted event: the fuzz
// targets feed a burst for every frame, and a plain event costs less than a queued call.
const QEvent::Type DeliverBurst = QEvent::Type(QEvent::registerEventType());

}  // namespace

void ScriptedSerialPort::feed(const QByteArray& burst) {
    bursts_.push_back(burst);
    QCoreApplication::postEvent(this, new QEvent(DeliverBurst));
}

bool ScriptedSerialPort::event(QEvent* event) {
    if (event->type() != DeliverBurst) return SerialPort::event(event);
    deliver();
    return true;
}

void ScriptedSerialPort::deliver() {
    if (bursts_.empty()) return;
    // Taken off the queue before the check for an open port, so a burst that arrives while the
    // port is closed is lost, not kept for the next open().
    const QByteArray burst = bursts_.front();
    bursts_.pop_front();
    if (!open_) return;  // a closed port hears nothing
    // What was read goes; a burst that finds everything read is shared, not copied.
    if (readOffset_ == received_.size())
        received_.clear();
    else
        received_.remove(0, readOffset_);
    readOffset_ = 0;
    received_.append(burst);
    emit dataAvailable(bytesWaiting());
}

void ScriptedSerialPort::open() {
    ++openAttempts_;
    if (openFailures_ > 0) {
        --openFailures_;
        setLastOpenError(openFailureReason_);
        throw SerialPortError(openFailureReason_.toStdString());
    }
    open_ = true;
    setLastOpenError({});
    events_.push_back({EventKind::Open, {}, true});
}

void ScriptedSerialPort::close() {
    if (!open_) return;
    open_ = false;
    received_.clear();
    readOffset_ = 0;
    events_.push_back({EventKind::Close, {}, false});
}

void ScriptedSerialPort::setRts(bool on) {
    rts_ = on;
    events_.push_back({EventKind::Rts, {}, on});
    // CTS changes before the callback runs, so onRts can still override it with setCts().
    if (ctsFollowsRts_) cts_ = on;
    if (onRts) onRts(on);
}

void ScriptedSerialPort::setDtr(bool on) {
    dtr_ = on;
    events_.push_back({EventKind::Dtr, {}, on});
}

std::uint8_t ScriptedSerialPort::readByte() {
    // An empty buffer reads as 0, just like a received zero byte; bytesWaiting() tells the two
    // apart.
    if (readOffset_ == received_.size()) return 0;
    return static_cast<std::uint8_t>(received_.constData()[readOffset_++]);
}

void ScriptedSerialPort::write(const QByteArray& bytes) {
    if (!writeFailure_.isEmpty()) {
        // Emptied before the throw, so one failNextWrite() fails one write; the bytes of that
        // write are not recorded.
        const QString reason = std::exchange(writeFailure_, QString());
        throw SerialPortError(reason.toStdString());
    }
    events_.push_back({EventKind::Write, bytes, false});
    if (onWrite) onWrite(bytes);
}

std::vector<QByteArray> ScriptedSerialPort::writes() const {
    std::vector<QByteArray> writes;
    for (const Event& event : events_)
        if (event.kind == EventKind::Write) writes.push_back(event.bytes);
    return writes;
}

std::vector<bool> ScriptedSerialPort::rtsChanges() const {
    std::vector<bool> changes;
    for (const Event& event : events_)
        if (event.kind == EventKind::Rts) changes.push_back(event.on);
    return changes;
}
