#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/StopRequest.h"
#include "device/FiscalMemoryDevice.h"

using namespace korvalen;

// A Z record whose fields follow its number.
inline ZRecord zRecord(std::int32_t zNo, std::int32_t disconnections = 0) {
    ZRecord record;
    record.zNo = zNo;
    record.zDate = 45000 + zNo + 0.5;
    record.ds = QByteArray("SIG") + QByteArray::number(zNo);
    record.gpn = 1000 + zNo;
    record.disconnections = disconnections;
    return record;
}

inline std::vector<ZRecord> zRecords(std::int32_t count) {
    std::vector<ZRecord> records;
    for (std::int32_t z = 1; z <= count; ++z) records.push_back(zRecord(z));
    return records;
}

// The names of the operations a device was asked for, written on the device's thread and read
// on the test's.
class CallLog {
  public:
    void add(const QString& call) {
        const std::lock_guard lock(mutex_);
        calls_ << call;
    }
    QStringList calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    mutable std::mutex mutex_;
    QStringList calls_;
};

// Holds the device's thread inside an operation until the test opens it or the operation's stop
// is requested, so that the test can act on the window while the operation runs.
class Gate {
  public:
    // On the device's thread. True when opened, false when stopped.
    bool pass(const StopRequest* stop = nullptr) {
        std::unique_lock lock(mutex_);
        entered_ = true;
        while (!open_) {
            if (stop && stop->requested()) return false;
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        return true;
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool entered() const {
        const std::lock_guard lock(mutex_);
        return entered_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool entered_ = false;
};

// A device whose operations do what the test says, so that a read can fail at any step, wait on
// a gate or let the user act in the middle. It lives and runs on the device's thread: its hooks
// are set when it is made (in the window's device maker) and its calls are read through `log`.
class FakeDevice : public FiscalMemoryDevice {
  public:
    using ZRecords = std::vector<ZRecord>;
    using HeaderChanges = std::vector<korvalen::HeaderChangeRecord>;
    using FaultRecords = std::vector<korvalen::FaultRecord>;

    // What the printer says of itself at connect and at every status refresh.
    PrinterStatus status{QByteArray("CAS00000001"), 3};

    std::function<Connection()> onConnect = [this] {
        Connection connection;
        connection.lineOpen = true;
        connection.answered = true;
        connection.printer = status;
        return connection;
    };
    std::function<DeviceResult<Done>()> onCheckPort = [] { return DeviceResult<Done>(Done{}); };
    std::function<DeviceResult<PrinterStatus>()> onRefreshStatus = [this] {
        return DeviceResult<PrinterStatus>(status);
    };
    std::function<DeviceResult<ZRecords>(std::int32_t, std::int32_t)> onReadZRecords =
        [](std::int32_t, std::int32_t) { return DeviceResult<ZRecords>(ZRecords{}); };
    std::function<DeviceResult<HeaderChanges>()> onReadHeaderChanges = [] {
        return DeviceResult<HeaderChanges>(HeaderChanges{});
    };
    std::function<DeviceResult<FaultRecords>()> onReadFaultRecords = [] {
        return DeviceResult<FaultRecords>(FaultRecords{});
    };

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    // False once the device is freed.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    ReadProgress progress;
    LineLossWatch lineLossWatch;
    ExchangeRecorder* recorder = nullptr;
    const StopRequest* stop = nullptr;

    ~FakeDevice() override { *alive = false; }

    QStringList calls() const { return log->calls(); }

    Connection connect() override {
        log->add(QStringLiteral("Connect"));
        const Connection connection = onConnect();
        open_ = connection.lineOpen;
        error_ = connection.lineError;
        return connection;
    }
    bool lineOpen() const override { return open_; }
    QString lineError() const override { return error_; }
    // The line goes away, as the driver finds out.
    void loseLine(const QString& reason) {
        open_ = false;
        error_ = reason;
        if (lineLossWatch) lineLossWatch(reason);
    }
    DeviceResult<Done> checkPort() override {
        log->add(QStringLiteral("CheckPort"));
        return onCheckPort();
    }
    DeviceResult<PrinterStatus> refreshStatus() override {
        log->add(QStringLiteral("RefreshStatus"));
        return onRefreshStatus();
    }
    DeviceResult<ZRecords> readZReports(std::int32_t fromZ, std::int32_t toZ) override {
        log->add(QStringLiteral("ReadZRecords %1 %2").arg(fromZ).arg(toZ));
        return onReadZRecords(fromZ, toZ);
    }
    DeviceResult<HeaderChanges> readHeaderChanges() override {
        log->add(QStringLiteral("ReadHeaderChanges"));
        return onReadHeaderChanges();
    }
    DeviceResult<FaultRecords> readFaultRecords() override {
        log->add(QStringLiteral("ReadFaultRecords"));
        return onReadFaultRecords();
    }
    void setProgress(ReadProgress value) override { progress = std::move(value); }
    void setLineLossWatch(LineLossWatch watch) override { lineLossWatch = std::move(watch); }
    void setRecorder(ExchangeRecorder* value) override { recorder = value; }
    void setStopRequest(const StopRequest* value) override { stop = value; }

  private:
    bool open_ = false;
    QString error_;
};

inline DeviceFailure failureOf(DeviceFailure::Kind kind, const QString& reason = {}) {
    DeviceFailure failure;
    failure.kind = kind;
    failure.reason = reason;
    return failure;
}
