#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "serial/SerialPort.h"

// A serial port that a test scripts: it delivers chosen bursts of received bytes, sets CTS and
// DSR, fails to open a given number of times, and records every write and line change.
class ScriptedSerialPort final : public SerialPort {
    Q_OBJECT

  public:
    enum class EventKind { Open, Close, Write, Rts, Dtr };
    struct Event {
        EventKind kind;
        QByteArray bytes;  // Write
        bool on = false;   // Rts, Dtr
    };

    explicit ScriptedSerialPort(QObject* parent = nullptr) : SerialPort(parent) {}

    // Script.
    void FailOpen(int times, const QString& reason = QStringLiteral("No such file or directory"));
    void FailNextWrite(const QString& reason) { FWriteFailure = reason; }
    // Each burst arrives as one data-available event, from the event loop.
    void Feed(const QByteArray& burst);
    void SetCts(bool on) { FCts = on; }
    void SetDsr(bool on) { FDsr = on; }
    void SetCtsFollowsRts(bool follows) { FCtsFollowsRts = follows; }
    // Called with every write and every RTS change, after they are recorded.
    std::function<void(const QByteArray&)> OnWrite;
    std::function<void(bool)> OnRts;

    // Record.
    const std::vector<Event>& Events() const { return FEvents; }
    std::vector<QByteArray> Writes() const;
    std::vector<bool> RtsChanges() const;
    int OpenAttempts() const { return FOpenAttempts; }
    bool Rts() const { return FRts; }
    bool Dtr() const { return FDtr; }
    void ClearEvents() { FEvents.clear(); }

    // SerialPort.
    void open() override;
    void close() override;
    bool isOpen() const override { return FOpen; }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    bool cts() const override { return FOpen && FCts; }
    bool dsr() const override { return FOpen && FDsr; }
    int bytesWaiting() const override { return int(FReceived.size()); }
    std::uint8_t readByte() override;
    void write(const QByteArray& bytes) override;

  private:
    void Deliver();

    bool FOpen = false;
    bool FRts = false;
    bool FDtr = false;
    bool FCts = false;
    bool FDsr = true;
    bool FCtsFollowsRts = false;
    int FOpenFailures = 0;
    int FOpenAttempts = 0;
    QString FOpenFailureReason;
    QString FWriteFailure;
    std::deque<QByteArray> FBursts;
    std::deque<char> FReceived;
    std::vector<Event> FEvents;
};
