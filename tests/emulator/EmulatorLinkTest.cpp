/*
 * Joins a scripted serial port to the emulator through EmulatorLink and checks that modem lines
 * pass at once, while answers wait for the event loop. The link is a local of each test, so it is
 * gone before TearDown frees the port.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "clock/Wait.h"
#include "tests/emulator/HostFrames.h"
#include "tests/support/EmulatorLink.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

QByteArray readAll(ScriptedSerialPort& port) {
    QByteArray bytes;
    while (port.bytesWaiting() > 0) bytes.append(char(port.readByte()));
    return bytes;
}

class Link : public ::testing::Test {
  protected:
    void SetUp() override { port_->open(); }
    // A test that frees the port itself must set port_ to null, which makes this delete do
    // nothing.
    void TearDown() override { delete port_; }

    CasioEmulator engine_{*FiscalMemory::loadBuiltIn("fp500-small")};
    ScriptedSerialPort* port_ = new ScriptedSerialPort;
};

TEST_F(Link, CarriesLinesBothWays) {
    EmulatorLink link(*port_, engine_);
    EXPECT_TRUE(port_->dsr());
    EXPECT_FALSE(port_->cts());
    port_->setRts(true);
    EXPECT_TRUE(engine_.rts());
    EXPECT_TRUE(port_->cts());
    engine_.setPowered(false);
    EXPECT_FALSE(port_->cts());
    EXPECT_FALSE(port_->dsr());
    engine_.setPowered(true);
    EmulatorFaults faults;
    faults.ctsNeverRises = true;
    engine_.setFaults(faults);
    EXPECT_FALSE(port_->cts());
}

TEST_F(Link, AnswersArriveFromTheEventLoopInBursts) {
    EmulatorLink link(*port_, engine_);
    // The nine-byte answer then needs three bursts, each with its own dataAvailable signal.
    link.setBurstSize(4);
    QSignalSpy available(port_, &SerialPort::dataAvailable);
    port_->write(host::build({}, {}, {}, 1).bytes);
    EXPECT_EQ(port_->bytesWaiting(), 0);  // never inside the write
    // Ten rounds are more than the three bursts need, so a surplus signal would show up in the
    // count.
    for (int i = 0; i < 10; ++i) processPendingEvents();
    EXPECT_EQ(available.count(), 3);  // 4 + 4 + 1 bytes
    EXPECT_EQ(readAll(*port_), host::bytes({0xAA, 0x22, 0xFD, 0x04, 0x00, 0x04, 0x00, 0x01, 0x74}));
}

TEST_F(Link, StopsWhenTheDriverFreesItsPort) {
    EmulatorLink link(*port_, engine_);
    delete port_;
    port_ = nullptr;
    engine_.setPowered(false);  // would reach the port through the modem lines
    SUCCEED();
}

}  // namespace
