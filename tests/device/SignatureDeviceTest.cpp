#include <gtest/gtest.h>

#include <functional>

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
}

TEST_F(DeviceTest, ConnectRunsInitializeOnlyAfterTheWorkingOpen) {
    device_->onOpenPort = [] { return false; };
    EXPECT_FALSE(device_->connectDevice());
    EXPECT_EQ(device_->initializeCalls, 0);
    device_->onOpenPort = [] { return true; };
    EXPECT_TRUE(device_->connectDevice());
    EXPECT_EQ(device_->initializeCalls, 1);
    device_->initialize = [] { return false; };
    EXPECT_FALSE(device_->connectDevice());
}

TEST_F(DeviceTest, TheBaseDeviceDoesNothing) {
    SignatureDevice* base = SignatureDevice::createDevice<SignatureDevice>(nullptr);
    std::vector<ZRecord> z;
    std::vector<HeaderChangeRecord> m;
    std::vector<FaultRecord> n;
    EXPECT_FALSE(base->connectDevice());
    EXPECT_FALSE(base->selectFunction(1));
    EXPECT_FALSE(base->readZRecords(1, 3, z));
    EXPECT_FALSE(base->readHeaderChanges(m));
    EXPECT_FALSE(base->readFaultRecords(n));
    delete base;
}

}  // namespace
