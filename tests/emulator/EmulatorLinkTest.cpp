#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/Wait.h"
#include "tests/emulator/HostFrames.h"
#include "tests/support/EmulatorLink.h"

namespace {

QByteArray ReadAll(ScriptedSerialPort& port) {
    QByteArray bytes;
    while (port.bytesWaiting() > 0) bytes.append(char(port.readByte()));
    return bytes;
}

class Link : public ::testing::Test {
  protected:
    void SetUp() override { port->open(); }
    void TearDown() override { delete port; }

    CasioEmulator engine{*FiscalMemory::LoadBuiltIn("fp500-small")};
    ScriptedSerialPort* port = new ScriptedSerialPort;
};

TEST_F(Link, CarriesLinesBothWays) {
    EmulatorLink link(*port, engine);
    EXPECT_TRUE(port->dsr());
    EXPECT_FALSE(port->cts());
    port->setRts(true);
    EXPECT_TRUE(engine.Rts());
    EXPECT_TRUE(port->cts());
    engine.SetPowered(false);
    EXPECT_FALSE(port->cts());
    EXPECT_FALSE(port->dsr());
    engine.SetPowered(true);
    EmulatorFaults faults;
    faults.CtsNeverRises = true;
    engine.SetFaults(faults);
    EXPECT_FALSE(port->cts());
}

TEST_F(Link, AnswersArriveFromTheEventLoopInBursts) {
    EmulatorLink link(*port, engine);
    link.SetBurstSize(4);
    QSignalSpy available(port, &SerialPort::dataAvailable);
    port->write(host::Build({}, {}, {}, 1).Bytes);
    EXPECT_EQ(port->bytesWaiting(), 0);  // never inside the write
    for (int i = 0; i < 10; ++i) ProcessPendingEvents();
    EXPECT_EQ(available.count(), 3);  // 4 + 4 + 1 bytes
    EXPECT_EQ(ReadAll(*port), host::Bytes({0xAA, 0x22, 0xFD, 0x04, 0x00, 0x04, 0x00, 0x01, 0x74}));
}

TEST_F(Link, StopsWhenTheDriverFreesItsPort) {
    EmulatorLink link(*port, engine);
    delete port;
    port = nullptr;
    engine.SetPowered(false);  // would reach the port through the modem lines
    SUCCEED();
}

}  // namespace
