#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "device/SignatureDevice.h"
#include "readout/ZTable.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/MessageCapture.h"
#include "ui/MainWindow.h"
#include "ui/MessageDialogs.h"

using namespace korvalen;

// A device whose operations do what the test says, so that a read can fail at any step, take
// time (waiting by processing events, as a real one does) or let the user act in the middle.
class FakeDevice : public SignatureDevice {
  public:
    using SignatureDevice::SignatureDevice;

    std::function<bool()> onOpenPort = [] { return true; };
    std::function<bool(std::int32_t)> onSelectFunction = [](std::int32_t) { return true; };
    std::function<bool(std::int32_t, std::int32_t, std::vector<ZRecord>&)> onReadZRecords =
        [](std::int32_t, std::int32_t, std::vector<ZRecord>&) { return true; };
    std::function<bool(std::vector<korvalen::HeaderChangeRecord>&)> onReadHeaderChanges =
        [](std::vector<korvalen::HeaderChangeRecord>&) { return true; };
    std::function<bool(std::vector<korvalen::FaultRecord>&)> onReadFaultRecords =
        [](std::vector<korvalen::FaultRecord>&) { return true; };
    std::function<bool()> onRefreshStatus = [] { return true; };
    QStringList calls;

    bool openPort() override {
        calls << QStringLiteral("OpenPort");
        return onOpenPort();
    }
    bool initializeDevice() override {
        calls << QStringLiteral("InitializeDevice");
        return true;
    }
    bool selectFunction(std::int32_t number) override {
        calls << QStringLiteral("SelectFunction %1").arg(number);
        return onSelectFunction(number);
    }
    bool refreshStatus() override {
        calls << QStringLiteral("RefreshStatus");
        return onRefreshStatus();
    }
    bool readZRecords(std::int32_t fromZ, std::int32_t toZ,
                      std::vector<ZRecord>& records) override {
        calls << QStringLiteral("ReadZRecords %1 %2").arg(fromZ).arg(toZ);
        return onReadZRecords(fromZ, toZ, records);
    }
    bool readHeaderChanges(std::vector<korvalen::HeaderChangeRecord>& records) override {
        calls << QStringLiteral("ReadHeaderChanges");
        return onReadHeaderChanges(records);
    }
    bool readFaultRecords(std::vector<korvalen::FaultRecord>& records) override {
        calls << QStringLiteral("ReadFaultRecords");
        return onReadFaultRecords(records);
    }
};

// Every device a window made, with the type and port it was made for (the port as set when it
// connected).
struct MadeDevice {
    PrinterType type;
    QPointer<FakeDevice> device;
    int comNumberAtConnect = 0;
};

// A record of the modal messages a window showed.
struct ShownMessage {
    QString text;
    MessageKind kind;
    bool operator==(const ShownMessage&) const = default;
};

// The devices `make` makes (the window's CASIO drivers unless given), waiting on `clock`.
inline MainWindow::DeviceMaker clockedDeviceMaker(
    TickSource& clock, MainWindow::DeviceMaker make = MainWindow::casioDeviceMaker()) {
    return [&clock, make = std::move(make)](PrinterType type, QObject* owner,
                                            DeviceMessages* messages) {
        SignatureDevice* device = make(type, owner, messages);
        device->setClock(clock);
        return device;
    };
}

// A test of the main window: the message windows exist for the test's length, the window's
// devices wait on the test clock, its device messages are captured and, once asked, its modal
// messages too.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { createMessageWindows(); }
    void TearDown() override {
        form_.reset();
        destroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void newWindow() {
        form_ = std::make_unique<MainWindow>();
        form_->setDeviceMaker(clockedDeviceMaker(clock_));
        form_->setDeviceMessages(&deviceMessages_);
    }
    void captureModalMessages() {
        form_->setMessageDialog([this](const QString& text, MessageKind kind) {
            shown_.push_back({text, kind});
            return 1;
        });
    }

    ManualTickSource clock_;
    MessageCapture deviceMessages_;
    std::unique_ptr<MainWindow> form_;
    std::vector<ShownMessage> shown_;
};

inline ZRecord zRecord(std::int32_t zNo, std::int32_t disconnections = 0) {
    ZRecord record;
    record.zNo = zNo;
    record.zDate = 45000 + zNo + 0.5;
    record.ds = QByteArray("SIG") + QByteArray::number(zNo);
    record.gpn = 1000 + zNo;
    record.disconnectionCount = disconnections;
    return record;
}

inline std::vector<std::int32_t> zColumnOf(const ZTable& table) {
    std::vector<std::int32_t> values;
    for (const ZRow& row : table.rows()) values.push_back(row.z);
    return values;
}
