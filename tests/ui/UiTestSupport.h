#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/ZTable.h"
#include "tests/support/FakeFiscalMemoryDevice.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/MessageCapture.h"
#include "serial/SerialDevices.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindows.h"
#include "ui/PortList.h"

using namespace korvalen;

// The system reports no serial device: what the window's tests see unless a test reports some
// (the whole binary starts so, whatever the machine has).
inline void reportNoSerialDevices() {
    setSerialDeviceLister([] { return std::vector<SerialDeviceInfo>{}; });
}

// The name of the port chosen in the window's list ("COM3:", "ttyUSB0"), whatever its entry
// says of it.
inline QString chosenPortName(const MainWindow& form) {
    return qobject_cast<const PortList*>(form.controls().portList)->chosenName();
}

// Generous: the device's thread shares two cores with whatever else runs.
constexpr int DeviceWaitMs = 30000;

// Every device a window made, with the choice it was made for. Written on the device's thread.
struct MadeDevice {
    DeviceChoice choice;
    std::shared_ptr<CallLog> log;
    std::shared_ptr<std::atomic<bool>> alive;
};

class MadeDevices {
  public:
    void add(const DeviceChoice& choice, const FakeDevice& device) {
        const std::lock_guard lock(mutex_);
        made_.push_back({choice, device.log, device.alive});
    }
    std::vector<MadeDevice> all() const {
        const std::lock_guard lock(mutex_);
        return made_;
    }
    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return made_.size();
    }
    MadeDevice last() const {
        const std::lock_guard lock(mutex_);
        return made_.back();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<MadeDevice> made_;
};

// A device maker of fakes: each is prepared by `prepare` on the device's thread and recorded.
inline MainWindow::DeviceMaker fakeDeviceMaker(
    std::shared_ptr<MadeDevices> made,
    std::function<void(FakeDevice&, const DeviceChoice&)> prepare = {}) {
    return [made, prepare](const DeviceChoice& choice, DeviceMessages*) {
        auto device = std::make_unique<FakeDevice>();
        if (prepare) prepare(*device, choice);
        made->add(choice, *device);
        return std::unique_ptr<FiscalMemoryDevice>(std::move(device));
    };
}

// Waits until the window's device neither runs nor waits for anything.
inline bool waitDeviceIdle(MainWindow& form) {
    if (!form.deviceBusy()) return true;
    QSignalSpy idle(&form, &MainWindow::deviceIdle);
    return idle.wait(DeviceWaitMs);
}

// Starts a read and waits for its outcome to be shown and the device to be idle again.
inline ReadResult readAndWait(MainWindow& form) {
    QSignalSpy ended(&form, &MainWindow::readEnded);
    form.readFiscalMemory();
    if (ended.isEmpty() && !ended.wait(DeviceWaitMs)) {
        ADD_FAILURE() << "the read did not end";
        return ReadResult::CommunicationProblem;
    }
    waitDeviceIdle(form);
    return ended.first().first().value<ReadResult>();
}

// Makes the device for the window's choice and waits for its connection.
inline void selectAndWait(MainWindow& form) {
    form.applyDeviceSelection();
    EXPECT_TRUE(waitDeviceIdle(form)) << "the connection did not end";
}

// A record of the modal messages a window showed.
struct ShownMessage {
    QString text;
    MessageKind kind;
    bool operator==(const ShownMessage&) const = default;
};

// A test of the main window: the message windows exist for the test's length, the window's
// device messages are captured and, once asked, its modal messages too.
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
        form_->setDeviceMessages(&deviceMessages_);
    }
    void captureModalMessages() {
        form_->setMessageDialog([this](const QString& text, MessageKind kind) {
            shown_.push_back({text, kind});
            return 1;
        });
    }

    MessageCapture deviceMessages_;
    std::unique_ptr<MainWindow> form_;
    std::vector<ShownMessage> shown_;
};

inline std::vector<std::int32_t> zColumnOf(const ZTable& table) {
    std::vector<std::int32_t> values;
    for (const ZRow& row : table.rows()) values.push_back(row.number);
    return values;
}
