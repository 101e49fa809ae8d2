#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "serial/SerialPort.h"

using namespace korvalen;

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
    void failOpen(int times, const QString& reason = QStringLiteral("No such file or directory"));
    void failNextWrite(const QString& reason) { writeFailure_ = reason; }
    // The line goes away under the open port, as a pulled adapter or a dropped connection.
    void loseLine(const QString& reason);
    // Each burst arrives as one data-available event, from the event loop.
    void feed(const QByteArray& burst);
    void setCts(bool on) { cts_ = on; }
    void setDsr(bool on) { dsr_ = on; }
    void setCtsFollowsRts(bool follows) { ctsFollowsRts_ = follows; }
    // Called with every write and every RTS change, after they are recorded.
    std::function<void(const QByteArray&)> onWrite;
    std::function<void(bool)> onRts;

    // Record.
    const std::vector<Event>& events() const { return events_; }
    std::vector<QByteArray> writes() const;
    std::vector<bool> rtsChanges() const;
    int openAttempts() const { return openAttempts_; }
    bool rts() const { return rts_; }
    bool dtr() const { return dtr_; }
    void clearEvents() { events_.clear(); }
    // Every read threshold asked for, in order.
    const std::vector<int>& readThresholds() const { return readThresholds_; }

    // SerialPort.
    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    bool cts() const override { return open_ && cts_; }
    bool dsr() const override { return open_ && dsr_; }
    int bytesWaiting() const override { return int(received_.size() - readOffset_); }
    std::uint8_t readByte() override;
    void write(const QByteArray& bytes) override;
    void setReadThreshold(int bytes) override { readThresholds_.push_back(bytes); }

  protected:
    bool event(QEvent* event) override;

  private:
    void deliver();

    bool open_ = false;
    bool rts_ = false;
    bool dtr_ = false;
    bool cts_ = false;
    bool dsr_ = true;
    bool ctsFollowsRts_ = false;
    int openFailures_ = 0;
    int openAttempts_ = 0;
    QString openFailureReason_;
    QString writeFailure_;
    std::deque<QByteArray> bursts_;
    // Received bytes; those before readOffset_ are read.
    QByteArray received_;
    qsizetype readOffset_ = 0;
    std::vector<Event> events_;
    std::vector<int> readThresholds_;
};
