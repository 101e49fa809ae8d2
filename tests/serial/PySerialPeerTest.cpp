// Our RFC 2217 client against a peer we did not write: pyserial's RFC 2217 port manager serving
// its loop:// port, which echoes data and shows RTS as CTS and DTR as DSR.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "serial/ComPort.h"
#include "serial/Rfc2217Line.h"
#include "tests/serial/SerialTestSupport.h"

using namespace korvalen;

namespace {

using ::testing::HasSubstr;

// Writes `bytes` and reads back as many, as far as they come.
QByteArray roundTrip(SerialPort& port, const QByteArray& bytes) {
    // Sends first, then waits for at least as many bytes as were sent. The result of the wait is
    // ignored on purpose: after 20 seconds the caller gets whatever came, and its comparison shows
    // what is lacking.
    port.write(bytes);
    waitReal([&] { return port.bytesWaiting() >= bytes.size(); }, std::chrono::seconds(20));
    return readAll(port);
}

// Holds the server for both kinds of fixture, plain and parameterised, which have different
// GoogleTest bases and so take this one as a second base.
class PySerialPeer {
  protected:
    // ASSERT_TRUE returns from the function it stands in, which must therefore return void. Called
    // from SetUp, a failed start still keeps the test body from running.
    void startServer() {
        QString why;
        ASSERT_TRUE(server_.start(&why)) << why.toStdString();
    }

    PySerialServer server_;
};

class PySerialPeerTest : public ::testing::Test, protected PySerialPeer {
  protected:
    void SetUp() override { startServer(); }
};

TEST_F(PySerialPeerTest, OpensWithTheModemLinesAsTheServerHasThem) {
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    EXPECT_TRUE(line.isOpen());
    EXPECT_TRUE(line.lastOpenError().isEmpty());
    // The server raises RTS and DTR for a new client; its loop shows them as CTS and DSR.
    EXPECT_TRUE(line.cts());
    EXPECT_TRUE(line.dsr());
    line.close();
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.cts()) << "off while closed";
    EXPECT_FALSE(line.dsr());
}

TEST_F(PySerialPeerTest, EchoesEveryByteValueAndRunsOfIac) {
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    // Attached before the first write, so no announcement of the echo can be missed.
    QSignalSpy available(&line, &SerialPort::dataAvailable);
    QByteArray all;
    for (int value = 0; value < 256; ++value) all.append(char(value));
    // 562 bytes: 256 values, 300 times FF, and 6 more. The last of the 256 values is FF too, so
    // the run is 301 long; Telnet doubles each FF in data, which makes it 602 on the wire, and
    // every pair must come back as one byte.
    const QByteArray data = all + QByteArray(300, char(0xFF)) + "\x02tail\xFF";
    EXPECT_EQ(roundTrip(line, data).toHex(), data.toHex());
    EXPECT_FALSE(available.isEmpty());
    // A single FF with nothing after it: the second byte of its pair must neither show up as data
    // nor be waited for.
    EXPECT_EQ(roundTrip(line, QByteArray(1, char(0xFF))).toHex(), "ff") << "a lone IAC";
}

struct LineCase {
    const char* legend;
    // Pointers to members let one test body serve both lines: it drives one output, watches the
    // input that mirrors it, and checks that the remaining input doesn't move.
    void (SerialPort::*set)(bool);
    bool (SerialPort::*seen)() const;
    bool (SerialPort::*other)() const;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.legend;
}

class PySerialModemLineTest : public ::testing::TestWithParam<LineCase>, protected PySerialPeer {
  protected:
    void SetUp() override { startServer(); }
};

TEST_P(PySerialModemLineTest, ServerNotifiesTheMirroredLine) {
    const LineCase& c = GetParam();
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    // Both lines are on after the open, so the first step is off: starting with on would pass
    // without any notification from the server.
    for (const bool on : {false, true, false, true}) {
        (line.*c.set)(on);
        // Polled, because the change is visible only after the request has gone to the server and
        // its notification has come back.
        EXPECT_TRUE(waitReal([&] { return (line.*c.seen)() == on; })) << "set to " << on;
        EXPECT_TRUE((line.*c.other)()) << "the other line stays on";
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, PySerialModemLineTest,
                         ::testing::Values(LineCase{"RTS shows as CTS", &SerialPort::setRts,
                                                    &SerialPort::cts, &SerialPort::dsr},
                                           LineCase{"DTR shows as DSR", &SerialPort::setDtr,
                                                    &SerialPort::dsr, &SerialPort::cts}));

struct SettingsCase {
    const char* legend;
    std::int32_t baud;
    int dataBits;
    Parity parity;
    int stopBits;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.legend;
}

class PySerialSettingsTest : public ::testing::TestWithParam<SettingsCase>, protected PySerialPeer {
  protected:
    void SetUp() override { startServer(); }
};

// The line opens only when the server confirms each setting as asked.
TEST_P(PySerialSettingsTest, ServerConfirmsTheSettings) {
    const SettingsCase& c = GetParam();
    Rfc2217Line line(server_.address());
    // The settings are made before the open, since it is the open that has them confirmed.
    line.setBaudRate(c.baud);
    line.setDataBits(c.dataBits);
    line.setParity(c.parity);
    line.setStopBits(c.stopBits);
    ASSERT_EQ(openFailure(line), std::nullopt);
    // The FF is expected back whole even with 5 or 6 data bits: the loop echoes bytes without
    // cutting them to the chosen width.
    EXPECT_EQ(roundTrip(line, "\xFFok"), "\xFFok");
}

INSTANTIATE_TEST_SUITE_P(Lines, PySerialSettingsTest,
                         ::testing::Values(SettingsCase{"38400 8N1", 38400, 8, Parity::None, 1},
                                           SettingsCase{"9600 7E2", 9600, 7, Parity::Even, 2},
                                           SettingsCase{"115200 5O1", 115200, 5, Parity::Odd, 1},
                                           SettingsCase{"150 6N2", 150, 6, Parity::None, 2}));

TEST_F(PySerialPeerTest, KilledServerReadsAsAClosedPort) {
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    // The spy must be in place before the kill, or the signal could pass unseen and the wait would
    // run out.
    QSignalSpy lost(&line, &SerialPort::lineLost);
    server_.kill();
    ASSERT_TRUE(waitReal([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.cts());
    EXPECT_FALSE(line.dsr());
    // Writing to a lost line throws, so that no caller takes a frame for sent, while setting a
    // modem line below is quietly ignored.
    EXPECT_THROW(line.write("after"), SerialPortError);
    line.setRts(true);  // ignored on a closed port
    EXPECT_EQ(line.bytesWaiting(), 0);
}

TEST_F(PySerialPeerTest, ComPortTakesTheNetworkPortNamedForItsNumber) {
    // Set before the port number is given, so the lookup for COM9 finds the server's address and
    // not the default device ttyS8.
    ScopedEnvironment variable("KORVALEN_COM9", server_.address().toUtf8());
    ComPort port;
    port.setPortNumber(9);
    EXPECT_EQ(port.portName(), server_.address());
    ASSERT_EQ(openFailure(port), std::nullopt);
    EXPECT_TRUE(port.cts());
    // Shows that a ComPort reached by number carries data through the network line, FF included,
    // just as the line does when used directly.
    EXPECT_EQ(roundTrip(port, "COM9\xFF"), "COM9\xFF");
    port.close();
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
