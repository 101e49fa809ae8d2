#include "tests/support/ScriptedSerialPort.h"

#include <QMetaObject>

void ScriptedSerialPort::FailOpen(int times, const QString& reason) {
    FOpenFailures = times;
    FOpenFailureReason = reason;
}

void ScriptedSerialPort::Feed(const QByteArray& burst) {
    FBursts.push_back(burst);
    QMetaObject::invokeMethod(this, &ScriptedSerialPort::Deliver, Qt::QueuedConnection);
}

void ScriptedSerialPort::Deliver() {
    if (FBursts.empty()) return;
    const QByteArray burst = FBursts.front();
    FBursts.pop_front();
    if (!FOpen) return;  // a closed port hears nothing
    FReceived.insert(FReceived.end(), burst.begin(), burst.end());
    emit dataAvailable(bytesWaiting());
}

void ScriptedSerialPort::open() {
    ++FOpenAttempts;
    if (FOpenFailures > 0) {
        --FOpenFailures;
        setLastOpenError(FOpenFailureReason);
        throw SerialPortError(FOpenFailureReason.toStdString());
    }
    FOpen = true;
    setLastOpenError({});
    FEvents.push_back({EventKind::Open, {}, true});
}

void ScriptedSerialPort::close() {
    if (!FOpen) return;
    FOpen = false;
    FReceived.clear();
    FEvents.push_back({EventKind::Close, {}, false});
}

void ScriptedSerialPort::setRts(bool on) {
    FRts = on;
    FEvents.push_back({EventKind::Rts, {}, on});
    if (FCtsFollowsRts) FCts = on;
    if (OnRts) OnRts(on);
}

void ScriptedSerialPort::setDtr(bool on) {
    FDtr = on;
    FEvents.push_back({EventKind::Dtr, {}, on});
}

std::uint8_t ScriptedSerialPort::readByte() {
    if (FReceived.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(FReceived.front());
    FReceived.pop_front();
    return byte;
}

void ScriptedSerialPort::write(const QByteArray& bytes) {
    if (!FWriteFailure.isEmpty()) {
        const QString reason = std::exchange(FWriteFailure, QString());
        throw SerialPortError(reason.toStdString());
    }
    FEvents.push_back({EventKind::Write, bytes, false});
    if (OnWrite) OnWrite(bytes);
}

std::vector<QByteArray> ScriptedSerialPort::Writes() const {
    std::vector<QByteArray> writes;
    for (const Event& event : FEvents)
        if (event.kind == EventKind::Write) writes.push_back(event.bytes);
    return writes;
}

std::vector<bool> ScriptedSerialPort::RtsChanges() const {
    std::vector<bool> changes;
    for (const Event& event : FEvents)
        if (event.kind == EventKind::Rts) changes.push_back(event.on);
    return changes;
}
