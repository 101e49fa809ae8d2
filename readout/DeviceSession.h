#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "casio/PrinterTypes.h"
#include "common/StopRequest.h"
#include "device/DeviceMessages.h"
#include "device/FiscalMemoryDevice.h"
#include "image/FiscalMemoryImage.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ImageReplay.h"
#include "serial/LineChoice.h"

class QThread;

namespace korvalen {

class DeviceWorker;

// The printer type and line the user chose.
struct DeviceChoice {
    PrinterType type = PrinterType::CasioFp500;
    LineChoice line;
};

// What a connection came to.
struct ConnectionReport {
    DeviceChoice choice;
    Connection connection;
};

// What a read came to, with the image of its transactions when it was good.
struct ReadReport {
    ReadOutcome outcome;
    bool lineOpen = false;
    QString lineError;
    std::optional<FiscalMemoryImage> image;
    QString unexpectedError;  // an error no step of the read expects (not a device failure)
};

// A fiscal printer on a thread of its own. Its owner asks by values and hears back by values,
// through the signals below on its own thread: it never waits on the printer, and none of its
// handlers runs inside a wait of the device. One request runs at a time; a choice made while
// one runs waits for it, and the newest choice wins.
class DeviceSession : public QObject {
    Q_OBJECT

  public:
    // Makes the device of a choice on the device's thread; its messages go to `messages`.
    using DeviceMaker = std::function<std::unique_ptr<FiscalMemoryDevice>(
        const DeviceChoice& choice, DeviceMessages* messages)>;
    static DeviceMaker casioDeviceMaker();

    explicit DeviceSession(QObject* parent = nullptr);
    // Stops what runs and lets its transaction let go of the line before the thread ends.
    ~DeviceSession() override;

    // Used from the next choice on.
    void setDeviceMaker(DeviceMaker maker) { maker_ = std::move(maker); }

    // Replaces the device with one for `choice` and connects it.
    void choose(const DeviceChoice& choice);
    // Reads the fiscal memory, after the connection when one runs.
    void read();
    // Replays `image`'s read on the device's thread.
    void replay(const FiscalMemoryImage& image);
    // Stops the running request at its next safe point; a read that waits is dropped.
    void stop();

    bool busy() const { return running_ != Request::None; }
    bool reading() const { return running_ == Request::Read; }

  signals:
    void connecting(const DeviceChoice& choice);
    void connected(const ConnectionReport& report);
    void readStarted();
    void readFinished(const ReadReport& report);
    void replayFinished(const ReplayReport& report);
    void progress(qint64 received, qint64 expected);
    void deviceMessage(const QString& text, MessageKind kind);
    void lineLost(const QString& reason);
    // Nothing runs and nothing waits.
    void idle();

  private:
    friend class DeviceWorker;
    enum class Request { None, Connect, Read, Replay };

    void dispatch();
    void finished();
    // Runs `job` on the device's thread.
    void post(std::function<void(DeviceWorker&)> job);
    void wakeDevice();

    DeviceMaker maker_;
    QThread* thread_ = nullptr;
    DeviceWorker* worker_ = nullptr;
    StopRequest stop_;
    Request running_ = Request::None;
    std::optional<DeviceChoice> pendingChoice_;
    std::optional<FiscalMemoryImage> pendingReplay_;
    bool readPending_ = false;
};

}  // namespace korvalen
