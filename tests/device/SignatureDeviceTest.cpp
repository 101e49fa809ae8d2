#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <stdexcept>

#include "common/Wait.h"
#include "device/SignatureDevice.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/TestSeams.h"

using namespace korvalen;

namespace {

// A device whose operations run what a test gives them.
class ScriptedDevice : public SignatureDevice {
  public:
    using SignatureDevice::SignatureDevice;

    std::function<bool()> onOpenPort = [] { return true; };
    std::function<bool()> initialize = [] { return true; };
    std::function<bool()> read = [] { return true; };
    int defaultsSet = 0;
    int initializeCalls = 0;
    int selectCalls = 0;

    void setDefaults() override {
        SignatureDevice::setDefaults();
        ++defaultsSet;
        state_.baud = 38400;
    }
    bool openPort() override { return onOpenPort(); }
    bool initializeDevice() override {
        ++initializeCalls;
        return initialize();
    }
    bool selectFunction(std::int32_t) override {
        ++selectCalls;
        return true;
    }
    bool readZRecords(std::int32_t, std::int32_t, std::vector<ZRecord>&) override { return read(); }
    bool readHeaderChanges(std::vector<HeaderChangeRecord>&) override { return read(); }
    bool readFaultRecords(std::vector<FaultRecord>&) override { return read(); }
};

class DeviceTest : public ::testing::Test {
  protected:
    DeviceTest() { device_->setClock(clock_); }
    ManualTickSource clock_;
    ScriptedDevice* device_ = SignatureDevice::createDevice<ScriptedDevice>(nullptr);
    void TearDown() override { delete device_; }
};

TEST_F(DeviceTest, CreationRunsTheDriversDefaultsOnce) {
    EXPECT_EQ(device_->defaultsSet, 1);
    EXPECT_EQ(deviceState(*device_).baud, 38400);
    EXPECT_EQ(deviceState(*device_).connectionState, ConnectionState::NotConnected);
    EXPECT_FALSE(device_->busy());
}

TEST_F(DeviceTest, ConnectRunsInitializeOnlyAfterTheWorkingOpen) {
    device_->onOpenPort = [] { return false; };
    EXPECT_EQ(device_->connectDevice(), GuardResult::Failed);
    EXPECT_EQ(device_->initializeCalls, 0);
    device_->onOpenPort = [] { return true; };
    EXPECT_EQ(device_->connectDevice(), GuardResult::Done);
    EXPECT_EQ(device_->initializeCalls, 1);
    device_->initialize = [] { return false; };
    EXPECT_EQ(device_->connectDevice(), GuardResult::Failed);
}

TEST_F(DeviceTest, TheBaseDeviceDoesNothing) {
    SignatureDevice* base = SignatureDevice::createDevice<SignatureDevice>(nullptr);
    std::vector<ZRecord> z;
    std::vector<HeaderChangeRecord> m;
    std::vector<FaultRecord> n;
    EXPECT_EQ(base->connectDevice(), GuardResult::Failed);
    EXPECT_EQ(base->guardedSelectFunction(1), GuardResult::Failed);
    EXPECT_EQ(base->guardedReadZRecords(1, 3, z), GuardResult::Failed);
    EXPECT_EQ(base->guardedReadHeaderChanges(m), GuardResult::Failed);
    EXPECT_EQ(base->guardedReadFaultRecords(n), GuardResult::Failed);
    delete base;
}

TEST_F(DeviceTest, AnEscapingExceptionClearsTheBusyFlag) {
    device_->read = []() -> bool { throw std::runtime_error("port gone"); };
    std::vector<ZRecord> records;
    EXPECT_THROW(device_->guardedReadZRecords(1, 2, records), std::runtime_error);
    EXPECT_FALSE(device_->busy());
    device_->read = [] { return true; };
    EXPECT_EQ(device_->guardedReadZRecords(1, 2, records), GuardResult::Done);
}

// A guarded call made from an event handler while another operation waits.
TEST_F(DeviceTest, NestedCallsWhileBusy) {
    GuardResult nestedSelect = GuardResult::Failed;
    GuardResult nestedRead = GuardResult::Failed;
    std::uint32_t readWaitedMs = 0;
    device_->read = [&] {
        QTimer::singleShot(0, [&] {
            nestedSelect = device_->guardedSelectFunction(1);
            std::vector<HeaderChangeRecord> records;
            const std::uint32_t before = clock_.milliseconds();
            nestedRead = device_->guardedReadHeaderChanges(records);
            readWaitedMs = clock_.milliseconds() - before;
        });
        waitTicks(device_->clock(), 2);
        return true;
    };
    std::vector<ZRecord> records;
    EXPECT_EQ(device_->guardedReadZRecords(1, 1, records), GuardResult::Done);
    EXPECT_EQ(nestedSelect, GuardResult::Busy);
    EXPECT_EQ(device_->selectCalls, 0) << "the select did not run";
    EXPECT_EQ(nestedRead, GuardResult::Busy)
        << "the outer operation cannot finish under the nested wait";
    EXPECT_GE(readWaitedMs, 29u * 9 * 55) << "it waited 29 rounds of 9 ticks";
    EXPECT_FALSE(device_->busy());
}

TEST_F(DeviceTest, WaitWhileBusyReturnsAtOnceWhenTheFlagClears) {
    SignatureDeviceTestSeam::setBusy(*device_, true);
    QTimer::singleShot(0, [&] { SignatureDeviceTestSeam::setBusy(*device_, false); });
    const std::uint32_t before = clock_.milliseconds();
    EXPECT_FALSE(device_->waitWhileBusy());
    EXPECT_LE(clock_.milliseconds() - before, 10u * 55);
}

}  // namespace
