#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <stdexcept>

#include "common/Wait.h"
#include "device/TDigitalSignDM.h"
#include "tests/support/ManualTickSource.h"

namespace {

// A device whose operations run what a test gives them.
class ScriptedDevice : public TDigitalSignDM {
  public:
    using TDigitalSignDM::TDigitalSignDM;

    std::function<bool()> openPort = [] { return true; };
    std::function<bool()> initialize = [] { return true; };
    std::function<bool()> read = [] { return true; };
    int defaultsSet = 0;
    int initializeCalls = 0;
    int selectCalls = 0;

    void SetDefaults() override {
        TDigitalSignDM::SetDefaults();
        ++defaultsSet;
        FBaud = 38400;
    }
    bool OpenPort() override { return openPort(); }
    bool InitializeDevice() override {
        ++initializeCalls;
        return initialize();
    }
    bool SelectFunction(std::int32_t) override {
        ++selectCalls;
        return true;
    }
    bool ReadZRecords(std::int32_t, std::int32_t, TZData&) override { return read(); }
    bool ReadHeaderChanges(TMData&) override { return read(); }
    bool ReadFaultRecords(TNData&) override { return read(); }
};

class DeviceTest : public ::testing::Test {
  protected:
    ManualTickSource clock;
    InstalledTickSource installed{clock};
    ScriptedDevice* device = TDigitalSignDM::CreateDevice<ScriptedDevice>(nullptr);
    void TearDown() override { delete device; }
};

TEST_F(DeviceTest, CreationRunsTheDriversDefaultsOnce) {
    EXPECT_EQ(device->defaultsSet, 1);
    EXPECT_EQ(device->FBaud, 38400);
    EXPECT_EQ(device->FConnectionState, csNotConnected);
    EXPECT_FALSE(device->FBusy);
}

TEST_F(DeviceTest, ConnectRunsInitializeOnlyAfterTheWorkingOpen) {
    device->openPort = [] { return false; };
    EXPECT_EQ(device->Connect(), grFailed);
    EXPECT_EQ(device->initializeCalls, 0);
    device->openPort = [] { return true; };
    EXPECT_EQ(device->Connect(), grDone);
    EXPECT_EQ(device->initializeCalls, 1);
    device->initialize = [] { return false; };
    EXPECT_EQ(device->Connect(), grFailed);
}

TEST_F(DeviceTest, TheBaseDeviceDoesNothing) {
    TDigitalSignDM* base = TDigitalSignDM::CreateDevice<TDigitalSignDM>(nullptr);
    TZData z;
    TMData m;
    TNData n;
    EXPECT_EQ(base->Connect(), grFailed);
    EXPECT_EQ(base->GuardedSelectFunction(1), grFailed);
    EXPECT_EQ(base->GuardedReadZRecords(1, 3, z), grFailed);
    EXPECT_EQ(base->GuardedReadHeaderChanges(m), grFailed);
    EXPECT_EQ(base->GuardedReadFaultRecords(n), grFailed);
    delete base;
}

TEST_F(DeviceTest, AnEscapingExceptionClearsTheBusyFlag) {
    device->read = []() -> bool { throw std::runtime_error("port gone"); };
    TZData records;
    EXPECT_THROW(device->GuardedReadZRecords(1, 2, records), std::runtime_error);
    EXPECT_FALSE(device->FBusy);
    device->read = [] { return true; };
    EXPECT_EQ(device->GuardedReadZRecords(1, 2, records), grDone);
}

// A guarded call made from an event handler while another operation waits.
TEST_F(DeviceTest, NestedCallsWhileBusy) {
    int nestedSelect = -1;
    int nestedRead = -1;
    std::uint32_t readWaitedMs = 0;
    device->read = [&] {
        QTimer::singleShot(0, [&] {
            nestedSelect = device->GuardedSelectFunction(1);
            TMData records;
            const std::uint32_t before = clock.Milliseconds();
            nestedRead = device->GuardedReadHeaderChanges(records);
            readWaitedMs = clock.Milliseconds() - before;
        });
        WaitTicks(2);
        return true;
    };
    TZData records;
    EXPECT_EQ(device->GuardedReadZRecords(1, 1, records), grDone);
    EXPECT_EQ(nestedSelect, grBusy);
    EXPECT_EQ(device->selectCalls, 0) << "the select did not run";
    EXPECT_EQ(nestedRead, grBusy) << "the outer operation cannot finish under the nested wait";
    EXPECT_GE(readWaitedMs, 29u * 9 * 55) << "it waited 29 rounds of 9 ticks";
    EXPECT_FALSE(device->FBusy);
}

TEST_F(DeviceTest, WaitWhileBusyReturnsAtOnceWhenTheFlagClears) {
    device->FBusy = true;
    QTimer::singleShot(0, [&] { device->FBusy = false; });
    const std::uint32_t before = clock.Milliseconds();
    EXPECT_FALSE(device->WaitWhileBusy());
    EXPECT_LE(clock.Milliseconds() - before, 10u * 55);
}

}  // namespace
