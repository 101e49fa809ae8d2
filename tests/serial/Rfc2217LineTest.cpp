// Our RFC 2217 client against a scripted peer: the bytes it sends, how it takes what a server
// says, and how it fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTimer>
#include <memory>

#include "serial/ComPort.h"
#include "serial/Rfc2217Line.h"
#include "tests/serial/SerialTestSupport.h"
#include "tests/support/ManualTickSource.h"

using namespace korvalen;

namespace {

namespace R = Rfc2217;
using ::testing::HasSubstr;
using ::testing::Optional;

// The client's own offers, sent before anything else: it will speak the COM port option (44), and
// binary mode (0) is both offered and asked for, so that eight-bit data may pass in each
// direction.
const QByteArray ClientGreeting = bytes({255, R::WILL, 44, 255, R::WILL, 0, 255, R::DO, 0});

// One set of line settings and the exact bytes it must turn into. The settings come in the
// client's own terms (Parity, a count of stop bits), the bytes in the codes of RFC 2217, so each
// row also checks the mapping between the two.
struct SettingsCase {
    const char* legend;
    std::int32_t baud;
    int dataBits;
    Parity parity;
    int stopBits;
    QByteArray settings;  // what the client sends once the COM port option is agreed
};

// GoogleTest finds this overload by argument type and prints the legend for a failing case instead
// of a dump of the struct's bytes. It has to sit in the same namespace as the struct.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.legend;
}

// Mask (CTS, DSR and their changes), modem state request, no flow control, then the line.
const QByteArray SettingsPrefix = bytes(
    {255, 250, 44, 11, 0x33, 255, 240, 255, 250, 44, 7, 255, 240, 255, 250, 44, 5, 1, 255, 240});

// Speed goes out as four bytes, high byte first: 38400 is 0x9600, so 0, 0, 0x96, 0x00. Parity
// codes are 1 for none, 2 for odd and 3 for even. In the last row the speed is 0, 1, 0xFF, 0xFF;
// both 0xFF bytes are doubled, which gives four 255 in a row, and the fifth belongs to the closing
// 255, 240.
const std::vector<SettingsCase> SettingsCases = {
    {"driver default 38400 8N1", 38400, 8, Parity::None, 1,
     SettingsPrefix + bytes({255, 250, 44, 1, 0, 0,   0x96, 0x00, 255, 240,  //
                             255, 250, 44, 2, 8, 255, 240,                   //
                             255, 250, 44, 3, 1, 255, 240,                   //
                             255, 250, 44, 4, 1, 255, 240})},
    {"9600 7E2", 9600, 7, Parity::Even, 2,
     SettingsPrefix + bytes({255, 250, 44, 1, 0, 0,   0x25, 0x80, 255, 240,  //
                             255, 250, 44, 2, 7, 255, 240,                   //
                             255, 250, 44, 3, 3, 255, 240,                   //
                             255, 250, 44, 4, 2, 255, 240})},
    {"a speed with 0xFF in it goes doubled, 5O1", 0x0001FFFF, 5, Parity::Odd, 1,
     SettingsPrefix + bytes({255, 250, 44, 1, 0, 0x01, 255, 255, 255, 255, 255, 240,  //
                             255, 250, 44, 2, 5, 255,  240,                           //
                             255, 250, 44, 3, 2, 255,  240,                           //
                             255, 250, 44, 4, 1, 255,  240})},
};

class Rfc2217LineSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

// The settings are made while the line is still closed, so they must be remembered and sent by
// open. The peer here runs on its default script, which agrees to the option and confirms what it
// is sent.
TEST_P(Rfc2217LineSettingsTest, OpensWithTheNegotiationAndSettingsByteExact) {
    const SettingsCase& c = GetParam();
    ScriptedTelnetPeer peer;
    Rfc2217Line line(peer.address());
    line.setBaudRate(c.baud);
    line.setDataBits(c.dataBits);
    line.setParity(c.parity);
    line.setStopBits(c.stopBits);

    // An empty optional means that the line opened; otherwise openFailure hands back the reason as
    // text.
    ASSERT_EQ(openFailure(line), std::nullopt);
    EXPECT_TRUE(line.isOpen());
    EXPECT_TRUE(line.lastOpenError().isEmpty());
    // The whole record is compared, not searched, so an extra command or a changed order fails as
    // well. Hex on both sides keeps a mismatch readable.
    EXPECT_EQ(peer.received().toHex(' '), (ClientGreeting + c.settings).toHex(' '));
    EXPECT_TRUE(line.cts()) << "the modem state answer is in by the end of open";
    EXPECT_TRUE(line.dsr());
}

INSTANTIATE_TEST_SUITE_P(Lines, Rfc2217LineSettingsTest, ::testing::ValuesIn(SettingsCases));

// The peer is a member while each test makes its own line as a local, so the line goes first and
// the peer is still there when it closes. Changes made through rules() have to come before the
// line is opened if they are to shape the set-up.
class Rfc2217LineTest : public ::testing::Test {
  protected:
    // Opens `line` on `peer` and forgets what was said during the set-up.
    void openOn(Rfc2217Line& line) {
        // Fatal assertions work only in functions that return void, which is why the line is
        // passed in and nothing is handed back.
        ASSERT_EQ(openFailure(line), std::nullopt);
        // The peer's record is not cleared. Its length is noted instead, and sentSinceOpen() cuts
        // off that many bytes from the front.
        sentBeforeUse_ = peer_.received().size();
    }
    QByteArray sentSinceOpen() const { return peer_.received().mid(sentBeforeUse_); }

    ScriptedTelnetPeer peer_;
    qsizetype sentBeforeUse_ = 0;
};

TEST_F(Rfc2217LineTest, RefusesOptionsItDoesNotSpeakAndTakesSuppressGoAhead) {
    // Each offer calls for a reply of the matching kind: WILL is answered with DO or DONT, and DO
    // with WILL or WONT. Options 3 and 44 are to be taken, while 1, 24 and 31 are to be turned
    // down.
    peer_.rules().greeting =
        bytes({255, R::WILL, 1, 255, R::DO, 24, 255, R::WILL, 3, 255, R::DO, 31, 255, R::WILL, 44});
    Rfc2217Line line(peer_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    const QByteArray sent = peer_.received();
    // The answers are searched for one by one, because they are mixed with the client's own offers
    // and settings and their order does not matter here.
    EXPECT_TRUE(sent.contains(bytes({255, R::DONT, 1}))) << "no echo";
    EXPECT_TRUE(sent.contains(bytes({255, R::WONT, 24}))) << "no terminal type";
    EXPECT_TRUE(sent.contains(bytes({255, R::DO, 3}))) << "suppress go-ahead is harmless";
    EXPECT_TRUE(sent.contains(bytes({255, R::WONT, 31}))) << "no window size";
    EXPECT_TRUE(sent.contains(bytes({255, R::DO, 44}))) << "a server offering the option";
}

// The control values are 11 and 12 for RTS on and off, 8 and 9 for DTR on and off. A setter yields
// 7 bytes of command and 6 of request, so the four calls make 52 bytes.
TEST_F(Rfc2217LineTest, SendsRtsAndDtrAsSetControlEachFollowedByAModemStateRequest) {
    Rfc2217Line line(peer_.address());
    openOn(line);
    line.setRts(true);
    line.setRts(false);
    line.setDtr(true);
    line.setDtr(false);
    const QByteArray poll = bytes({255, 250, 44, 7, 255, 240});
    const QByteArray expected = bytes({255, 250, 44, 5, 11, 255, 240}) + poll +
                                bytes({255, 250, 44, 5, 12, 255, 240}) + poll +
                                bytes({255, 250, 44, 5, 8, 255, 240}) + poll +
                                bytes({255, 250, 44, 5, 9, 255, 240}) + poll;
    // Waiting for at least the expected length lets surplus bytes that have already come in show
    // up in the comparison below.
    ASSERT_TRUE(waitReal([&] { return sentSinceOpen().size() >= expected.size(); }));
    EXPECT_EQ(sentSinceOpen().toHex(' '), expected.toHex(' '));
}

TEST_F(Rfc2217LineTest, WritesDataWithIacDoubled) {
    Rfc2217Line line(peer_.address());
    openOn(line);
    // Five bytes go in, three of them 255, so eight must reach the wire. The pair at the end
    // checks that neighbouring 255 bytes are doubled one by one and not taken for an escape that
    // is already there.
    line.write(bytes({0x02, 255, 0x03, 255, 255}));
    const QByteArray expected = bytes({0x02, 255, 255, 0x03, 255, 255, 255, 255});
    ASSERT_TRUE(waitReal([&] { return sentSinceOpen().size() >= expected.size(); }));
    EXPECT_EQ(sentSinceOpen().toHex(' '), expected.toHex(' '));
}

TEST_F(Rfc2217LineTest, TakesDataAndNotificationsCutIntoSingleBytes) {
    Rfc2217Line line(peer_.address());
    openOn(line);
    QSignalSpy available(&line, &SerialPort::dataAvailable);
    // The data part is three bytes once unescaped: A, 255, B. The state 0x01 has neither the CTS
    // bit (0x10) nor the DSR bit (0x20), only the mark that CTS changed, so both lines must fall.
    peer_.sendByteByByte(bytes({'A', 255, 255, 'B', 255, 250, 44, 107, 0x01, 255, 240}));
    // Both lines were up after the set-up, so the fall proves that the notification was put
    // together from its single bytes. The data went before it and is therefore in as well.
    ASSERT_TRUE(waitReal([&] { return !line.cts(); }));
    EXPECT_FALSE(line.dsr()) << "each notification carries both lines";
    // The 255, 241 pair is a Telnet NOP and must leave no data behind. Two escaped 255 and the C
    // add three bytes to the three still unread, which makes six. The C comes last, so once it has
    // been counted, the state 0x33 before it has been taken too.
    peer_.sendByteByByte(
        bytes({255, 241, 255, 255, 255, 255, 255, 250, 44, 107, 0x33, 255, 240, 'C'}));
    ASSERT_TRUE(waitReal([&] { return line.bytesWaiting() == 6; }));
    EXPECT_TRUE(line.cts());
    EXPECT_TRUE(line.dsr());
    EXPECT_EQ(readAll(line), bytes({'A', 255, 'B', 255, 255, 'C'}));
    ASSERT_FALSE(available.isEmpty());
    EXPECT_EQ(available.last().at(0).toInt(), 6) << "the count is what waits to be read";
}

// The mark counts raw bytes on the connection, never more than the data they carry.
TEST_F(Rfc2217LineTest, ReadThresholdHoldsBackBytesUntilThatManyHaveCome) {
    Rfc2217Line line(peer_.address());
    openOn(line);
    QSignalSpy available(&line, &SerialPort::dataAvailable);
    // With the mark at 4, the three bytes ABC must stay out of bytesWaiting() and raise no signal;
    // the D then releases all four together.
    line.setReadThreshold(4);
    peer_.send("ABC");
    // This wait is meant to run out: 300 ms without a byte showing is the result wanted.
    EXPECT_FALSE(waitReal([&] { return line.bytesWaiting() > 0; }, std::chrono::milliseconds(300)));
    EXPECT_TRUE(available.isEmpty());
    peer_.send("D");
    ASSERT_TRUE(waitReal([&] { return line.bytesWaiting() == 4; }));
    // One signal for the whole group, not one for each byte or for each packet that came.
    ASSERT_EQ(available.size(), 1);
    EXPECT_EQ(available.last().at(0).toInt(), 4);
    EXPECT_EQ(readAll(line), "ABCD");
    // The mark has to go back to 1 first, or the lone E would be held back in its turn.
    line.setReadThreshold(1);
    peer_.send("E");
    ASSERT_TRUE(waitReal([&] { return line.bytesWaiting() == 1; }));
    EXPECT_EQ(readAll(line), "E");
}

TEST_F(Rfc2217LineTest, AnnouncesDataThatCameDuringTheSetUpFromTheEventLoop) {
    // Plain data in the greeting reaches the client while it is still negotiating. It must neither
    // disturb the set-up nor get lost.
    peer_.rules().greeting = "early";
    Rfc2217Line line(peer_.address());
    // The spy is attached before the line opens, so a signal sent from within open() would be
    // caught by the check that follows it.
    QSignalSpy available(&line, &SerialPort::dataAvailable);
    openOn(line);
    EXPECT_TRUE(available.isEmpty()) << "not from inside open()";
    ASSERT_TRUE(waitReal([&] { return !available.isEmpty(); }));
    EXPECT_EQ(available.first().at(0).toInt(), 5);
    EXPECT_EQ(readAll(line), "early");
}

// A way for the server to misbehave, given as a change to the peer's default script, and the
// reason the client must then report. The reason is kept without the address, which differs from
// run to run.
struct FailureCase {
    const char* legend;
    std::function<void(ScriptedTelnetPeer::Script&)> script;
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.legend;
}

// The replies are keyed by command number: 1 speed, 2 data bits, 3 parity, 4 stop bits. A planted
// reply stands in for the true confirmation, so the client has to compare what comes back with
// what it asked for. A speed of two bytes instead of four reads as 0, hence the 0 bit/s in that
// row.
const std::vector<FailureCase> FailureCases = {
    {"server refuses the COM port option",
     [](ScriptedTelnetPeer::Script& s) { s.acceptComPort = false; },
     "the server refuses the COM port option"},
    {"server keeps another speed",
     [](ScriptedTelnetPeer::Script& s) { s.replies[1] = R::baudRateValue(9600); },
     "the server keeps 9600 bit/s instead of 38400"},
    {"server keeps other data bits",
     [](ScriptedTelnetPeer::Script& s) { s.replies[2] = QByteArray(1, 7); },
     "the server keeps 7 data bits instead of 8"},
    {"server confirms a speed of the wrong length",
     [](ScriptedTelnetPeer::Script& s) { s.replies[1] = QByteArray(2, 0); },
     "the server keeps 0 bit/s instead of 38400"},
    {"server takes another parity",
     [](ScriptedTelnetPeer::Script& s) { s.replies[3] = QByteArray(1, R::ParityEven); },
     "the server does not take the parity"},
    {"server takes other stop bits",
     [](ScriptedTelnetPeer::Script& s) { s.replies[4] = QByteArray(1, R::StopSizeTwo); },
     "the server does not take 1 stop bits"},
};

class Rfc2217LineFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Rfc2217LineFailureTest, OpenFailsWithTheReasonKept) {
    ScriptedTelnetPeer::Script script;
    // The script is changed before the peer is built from it, so the misbehaviour is in place when
    // the client connects.
    GetParam().script(script);
    ScriptedTelnetPeer peer(script);
    Rfc2217Line line(peer.address());
    line.setBaudRate(38400);
    const auto failure = openFailure(line);
    // The address comes first in the text, so that a message tells which line failed. The returned
    // failure and lastOpenError() must both carry exactly this string.
    const std::string expected = peer.address().toStdString() + ": " + GetParam().reason;
    EXPECT_THAT(failure, Optional(expected));
    EXPECT_EQ(line.lastOpenError().toStdString(), expected);
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.cts());
    // A line that failed to open must refuse a write with an exception and not swallow the data.
    EXPECT_THROW(line.write("x"), SerialPortError);
}

INSTANTIATE_TEST_SUITE_P(Servers, Rfc2217LineFailureTest, ::testing::ValuesIn(FailureCases));

// Servers that say nothing: the test clock jumps to the deadline, so the time-outs run at once.
class Rfc2217LineTimeoutTest : public ::testing::Test {
  protected:
    // Handed to the line with setClock() before it opens. As a fixture member it outlives the
    // line, which is a local of the test.
    ManualTickSource clock_;
};

TEST_F(Rfc2217LineTimeoutTest, SilentListenerTimesOutWithTheReasonKept) {
    ScriptedTelnetPeer::Script silent;
    // The peer accepts the connection but answers nothing, so the negotiation cannot get anywhere.
    // No time-out is set here, which makes the 5 s in the message the line's default.
    silent.answer = false;
    ScriptedTelnetPeer peer(silent);
    Rfc2217Line line(peer.address());
    line.setClock(clock_);
    const auto failure = openFailure(line);
    ASSERT_TRUE(failure.has_value());
    // Connecting may itself be what runs out on a busy machine; both are time-outs.
    EXPECT_THAT(*failure, HasSubstr("within 5 s"));
    EXPECT_THAT(*failure, HasSubstr(peer.address().toStdString()));
    EXPECT_EQ(line.lastOpenError().toStdString(), *failure);
    EXPECT_FALSE(line.isOpen());
}

TEST_F(Rfc2217LineTimeoutTest, ServerThatNeverConfirmsTheSettingsTimesOut) {
    ScriptedTelnetPeer::Script unconfirmed;
    // Here the options are agreed and only the confirmations stay out, so the time runs out at a
    // later stage than with a silent peer. The limit of 3 s differs from the default to show that
    // the message names the limit in force.
    unconfirmed.confirmSettings = false;
    ScriptedTelnetPeer peer(unconfirmed);
    Rfc2217Line line(peer.address());
    line.setClock(clock_);
    line.setOpenTimeout(std::chrono::seconds(3));
    const auto failure = openFailure(line);
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, HasSubstr("within 3 s"));
    EXPECT_FALSE(line.isOpen());
}

TEST(Rfc2217LineOpen, ClosedPortIsRefusedWithTheSystemsReason) {
    // Nobody listens on the port that freeLoopbackPort() hands out, so the system itself turns the
    // connection down and its wording must come through.
    Rfc2217Line line(QStringLiteral("rfc2217://127.0.0.1:%1").arg(freeLoopbackPort()));
    const auto failure = openFailure(line);
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, HasSubstr("Connection refused"));
    EXPECT_EQ(line.lastOpenError().toStdString(), *failure);
}

TEST(Rfc2217LineOpen, RefusesAddressesAndSettingsItCannotCarry) {
    // In turn: no port, no host, a path after the port, a port that is no number, and a port above
    // 65535. Each must be met with the form an address should have.
    for (const char* address : {"rfc2217://127.0.0.1", "rfc2217://:2217", "rfc2217://host:2217/x",
                                "rfc2217://host:port", "rfc2217://host:70000"}) {
        Rfc2217Line line(QString::fromLatin1(address));
        EXPECT_THAT(openFailure(line), Optional(HasSubstr("rfc2217://HOST:PORT"))) << address;
    }
    // The reason must speak of the data bits and not of a failed connection, although nothing was
    // set up to listen at this address.
    Rfc2217Line nineBits(QStringLiteral("rfc2217://127.0.0.1:1"));
    nineBits.setDataBits(9);
    EXPECT_THAT(openFailure(nineBits), Optional(HasSubstr("9 data bits cannot be set")));
}

TEST_F(Rfc2217LineTest, DroppedConnectionReadsAsAClosedPort) {
    Rfc2217Line line(peer_.address());
    openOn(line);
    // Checked first so that the fall of CTS further down means something.
    ASSERT_TRUE(line.cts());
    QSignalSpy lost(&line, &SerialPort::lineLost);
    peer_.drop();
    ASSERT_TRUE(waitReal([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(line.cts());
    EXPECT_FALSE(line.dsr());
    EXPECT_THAT(lost.first().at(0).toString().toStdString(),
                HasSubstr(peer_.address().toStdString()));
    try {
        // The write must throw with the very text that lineLost carried. ADD_FAILURE is reached
        // only when nothing was thrown, and it does not itself throw, so the catch below cannot
        // hide it.
        line.write("after");
        ADD_FAILURE() << "a write after the drop must throw";
    } catch (const SerialPortError& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), lost.first().at(0).toString());
    }
    // The condition cannot come true, so this just lets events run for 50 ms. A second lineLost
    // would have to show in that time.
    waitReal([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(lost.size(), 1) << "one loss, one signal";
}

TEST_F(Rfc2217LineTest, CloseFromAHandlerDuringOpenEndsTheOpen) {
    peer_.rules().answer = false;
    Rfc2217Line line(peer_.address());
    // The silent peer keeps open() waiting, and open() lets events run while it waits, so the
    // timer fires inside it. The line is the timer's context object: were it gone by then, the
    // handler would not be called.
    QTimer::singleShot(20, &line, [&] { line.close(); });
    EXPECT_THAT(openFailure(line), Optional(HasSubstr("closed while it was being opened")));
    EXPECT_FALSE(line.isOpen());
}

TEST_F(Rfc2217LineTest, ComPortClosedFromAHandlerDuringOpenFreesTheLineAfterwards) {
    peer_.rules().answer = false;
    ComPort port;
    port.setPortName(peer_.address());
    QTimer::singleShot(20, &port, [&] {
        // The second open has to be tried before close(), while the first is still under way. It
        // must fail at once and leave the first one alone, which then ends with the reason
        // expected below.
        EXPECT_THAT(openFailure(port), Optional(HasSubstr("being opened"))) << "no second open";
        port.close();
    });
    EXPECT_THAT(openFailure(port), Optional(HasSubstr("closed while it was being opened")));
    EXPECT_FALSE(port.isOpen());
}

// The program frees its device, and so the port, from handlers: the line must survive that.
TEST_F(Rfc2217LineTest, PortClosedFromItsOwnDataHandlerLeavesNothingBehind) {
    ComPort port;
    port.setPortName(peer_.address());
    ASSERT_EQ(openFailure(port), std::nullopt);
    bool handled = false;
    QObject::connect(&port, &SerialPort::dataAvailable, &port, [&] {
        handled = true;
        // This runs inside the signal that the line behind the port is still sending, so that line
        // must not be touched by its own code in a way that relies on the port still being open.
        port.close();
    });
    peer_.send("data");
    ASSERT_TRUE(waitReal([&] { return handled; }));
    EXPECT_FALSE(port.isOpen());
    // Gives whatever was put off until after the handler time to run, so that a late use of the
    // closed line would come up within this test.
    waitReal([] { return false; }, std::chrono::milliseconds(50));
}

TEST_F(Rfc2217LineTest, LineFreedFromItsOwnDataHandlerLeavesNothingBehind) {
    // A bare pointer, because the handler does the deleting; an owner here would free the line a
    // second time. After the wait below, the test must not touch it again.
    auto* line = new Rfc2217Line(peer_.address());
    ASSERT_EQ(openFailure(*line), std::nullopt);
    bool freed = false;
    QObject::connect(line, &SerialPort::dataAvailable, [&] {
        delete line;
        freed = true;
    });
    peer_.send("data");
    ASSERT_TRUE(waitReal([&] { return freed; }));
    waitReal([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
