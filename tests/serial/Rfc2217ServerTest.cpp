// The emulator's RFC 2217 server: against our own client line, and byte-exact against a raw
// TCP client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>

#include "emulator/Rfc2217Server.h"
#include "serial/Rfc2217Line.h"
#include "tests/serial/SerialTestSupport.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

namespace R = Rfc2217;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Optional;

// Covers the values that Telnet gives a meaning to, 240 to 255, along with all the plain ones.
QByteArray allByteValues() {
    QByteArray all;
    for (int value = 0; value < 256; ++value) all.append(char(value));
    return all;
}

// Turns the recorded signals into the list of states they announced, so that a test can check the
// order and the number of changes in one go.
std::vector<bool> flags(const QSignalSpy& spy) {
    std::vector<bool> flags;
    for (const auto& arguments : spy) flags.push_back(arguments.at(0).toBool());
    return flags;
}

// The server lives in the test's own thread, so it gets to work only while the test lets events
// run, as waitReal() and an opening line do.
class Rfc2217ServerTest : public ::testing::Test {
  protected:
    // Listening comes first, because address() and port() are of use to a client only once the
    // server has its port.
    void SetUp() override { ASSERT_TRUE(server_.listen()) << server_.errorString().toStdString(); }

    Rfc2217Server server_;
};

TEST_F(Rfc2217ServerTest, TakesTheLineSettingsOurClientSets) {
    QSignalSpy baud(&server_, &Rfc2217Server::baudRateChanged);
    Rfc2217Line line(server_.address());
    line.setBaudRate(38400);
    line.setDataBits(7);
    line.setParity(Parity::Even);
    line.setStopBits(2);
    // Success here already means that each confirmation matched the setting. The checks below make
    // sure that the server also stored the values and did not merely echo them.
    ASSERT_EQ(openFailure(line), std::nullopt) << "the client checks every confirmation";
    EXPECT_TRUE(server_.hasClient());
    EXPECT_EQ(server_.baudRate(), 38400);
    EXPECT_EQ(server_.dataBits(), 7);
    EXPECT_EQ(server_.parityCode(), R::ParityEven);
    EXPECT_EQ(server_.stopSizeCode(), R::StopSizeTwo);
    // One change, one signal: the set-up must not announce the speed twice.
    ASSERT_EQ(baud.size(), 1);
    EXPECT_EQ(baud.first().at(0).toInt(), 38400);
}

TEST_F(Rfc2217ServerTest, ClientSeesTheModemLinesAsSoonAsItHasOpened) {
    // Set before there is a client, so the server has to remember the state and report it during
    // the set-up. No wait is needed after the open for the same reason.
    server_.setCts(true);
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    EXPECT_TRUE(line.cts());
    EXPECT_FALSE(line.dsr());
}

TEST_F(Rfc2217ServerTest, PassesRtsAndDtrOnAndNotifiesCtsAndDsr) {
    // The spies are attached before the client connects, so the exact lists further down also
    // prove that opening the line announces no change of RTS or DTR.
    QSignalSpy rts(&server_, &Rfc2217Server::rtsChanged);
    QSignalSpy dtr(&server_, &Rfc2217Server::dtrChanged);
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);

    line.setRts(true);
    // Each change is waited for before the next is made, so the server is seen in each state and
    // not just in the last one.
    ASSERT_TRUE(waitReal([&] { return server_.rts(); }));
    line.setDtr(true);
    ASSERT_TRUE(waitReal([&] { return server_.dtr(); }));
    line.setRts(false);
    ASSERT_TRUE(waitReal([&] { return !server_.rts(); }));
    EXPECT_THAT(flags(rts), ElementsAre(true, false));
    EXPECT_THAT(flags(dtr), ElementsAre(true));

    server_.setCts(true);
    ASSERT_TRUE(waitReal([&] { return line.cts(); }));
    server_.setDsr(true);
    ASSERT_TRUE(waitReal([&] { return line.dsr(); }));
    server_.setCts(false);
    ASSERT_TRUE(waitReal([&] { return !line.cts(); }));
    // CTS fell in a notification that also carries DSR, which must come through unchanged.
    EXPECT_TRUE(line.dsr());
}

TEST_F(Rfc2217ServerTest, CarriesEveryByteValueBothWays) {
    QByteArray fromHost;
    QObject::connect(&server_, &Rfc2217Server::bytesFromHost,
                     [&](const QByteArray& bytes) { fromHost += bytes; });
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    // That is 357 bytes, 102 of them 0xFF, so 459 go over the wire. The long run of 0xFF and the
    // one at the very end would show an escape that was paired wrongly or left open.
    const QByteArray data = allByteValues() + QByteArray(100, char(0xFF)) + "\xFF";

    line.write(data);
    // The data may come in several pieces; the handler above collects them until the full length
    // is there.
    ASSERT_TRUE(waitReal([&] { return fromHost.size() >= data.size(); }));
    EXPECT_EQ(fromHost.toHex(), data.toHex());

    server_.sendToHost(data);
    ASSERT_TRUE(waitReal([&] { return line.bytesWaiting() >= data.size(); }));
    EXPECT_EQ(readAll(line).toHex(), data.toHex());
}

TEST_F(Rfc2217ServerTest, ClientLeavingDropsRtsAndDtr) {
    QSignalSpy left(&server_, &Rfc2217Server::clientDisconnected);
    QSignalSpy rts(&server_, &Rfc2217Server::rtsChanged);
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    line.setRts(true);
    line.setDtr(true);
    ASSERT_TRUE(waitReal([&] { return server_.rts() && server_.dtr(); }));
    // The client says nothing about RTS and DTR when it leaves, so the server has to lower both by
    // itself, and to announce it: the spy must see a false after the true.
    line.close();
    ASSERT_TRUE(waitReal([&] { return !left.isEmpty(); }));
    EXPECT_FALSE(server_.hasClient());
    EXPECT_FALSE(server_.rts());
    EXPECT_FALSE(server_.dtr());
    EXPECT_THAT(flags(rts), ElementsAre(true, false));
}

TEST_F(Rfc2217ServerTest, DroppedClientSeesItsLineLost) {
    Rfc2217Line line(server_.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    QSignalSpy lost(&line, &SerialPort::lineLost);
    // The loss starts at the server, and the client must take it as a lost line: the signal comes,
    // the line is closed and a write throws.
    server_.dropClient();
    ASSERT_TRUE(waitReal([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(line.isOpen());
    EXPECT_THROW(line.write("x"), SerialPortError);
}

TEST_F(Rfc2217ServerTest, TakesOneClientAtATime) {
    Rfc2217Line first(server_.address());
    ASSERT_EQ(openFailure(first), std::nullopt);
    Rfc2217Line second(server_.address());
    // The second client must get a proper open error with the address in it, and the first must
    // not suffer from the attempt.
    EXPECT_THAT(openFailure(second), Optional(HasSubstr(server_.address().toStdString())));
    EXPECT_TRUE(first.isOpen());
    first.close();
    // The server hears of the close through the connection, a little later. Without this wait the
    // third client could come too early and be turned away.
    ASSERT_TRUE(waitReal([&] { return !server_.hasClient(); }));
    Rfc2217Line third(server_.address());
    EXPECT_EQ(openFailure(third), std::nullopt) << "the port is free again";
}

TEST(Rfc2217ServerLifetime, ServerFreedFromItsOwnDataHandlerLeavesNothingBehind) {
    // A bare pointer, because the handler below frees the server while it is still sending the
    // signal. Nothing may use it after that.
    auto* server = new Rfc2217Server;
    ASSERT_TRUE(server->listen());
    Rfc2217Line line(server->address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    bool freed = false;
    QObject::connect(server, &Rfc2217Server::bytesFromHost, [&] {
        delete server;
        freed = true;
    });
    line.write("bye");
    line.setRts(true);  // more to read behind the data when the server goes
    ASSERT_TRUE(waitReal([&] { return freed; }));
    // The client learns of the end through its socket, so events must run first. The result of the
    // wait is left to the check below.
    waitReal([&] { return !line.isOpen(); });
    EXPECT_FALSE(line.isOpen()) << "freeing the server ended the connection";
}

// A bare TCP client, to see the server's bytes exactly.
class RawClient {
  public:
    // Waits until the connection stands, so that a test can send right away. When it does not come
    // about, nothing is reported here, and the first take() comes back short.
    explicit RawClient(quint16 port) {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        waitReal([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray& raw) {
        socket_.write(raw);
        // Hands the bytes to the system at once and not on the next turn of the event loop.
        socket_.flush();
    }
    // The next `count` bytes from the server (fewer when they do not come).
    QByteArray take(qsizetype count) {
        // Reading happens inside the condition, so each look at it picks up what has come since
        // the last one. All of it is kept, even beyond what was asked for.
        waitReal([&] {
            buffer_ += socket_.readAll();
            return buffer_.size() >= count;
        });
        const QByteArray taken = buffer_.left(count);
        // The surplus stays for the next call. If 10 bytes have come and 6 were asked for, 4 are
        // left over, so replies that arrive together can still be checked one by one.
        buffer_.remove(0, taken.size());
        return taken;
    }

  private:
    QTcpSocket socket_;
    QByteArray buffer_;
};

// Builds commands for both directions: a server's reply has the client's number plus 100, so 1 is
// answered by 101. Values are given plain, since comPortCommand() doubles any 255 in them.
QByteArray command(int command, std::initializer_list<int> value = {}) {
    return R::comPortCommand(std::uint8_t(command), bytes(value));
}

class Rfc2217ServerRawTest : public Rfc2217ServerTest {
  protected:
    // Connects, checks the server's opening and takes up the COM port option.
    void SetUp() override {
        Rfc2217ServerTest::SetUp();
        client_ = std::make_unique<RawClient>(server_.port());
        ASSERT_EQ(client_->take(6).toHex(' '), bytes({255, R::WILL, 0, 255, R::DO, 0}).toHex(' '))
            << "binary mode, both ways";
        client_->send(bytes({255, R::WILL, 44}));
        // Ten bytes: three for the DO and seven for the modem state. They must be taken here in
        // full, or they would stand in front of the first reply a test looks for.
        const QByteArray agreed = bytes({255, R::DO, 44}) + command(107, {0x00});
        ASSERT_EQ(client_->take(agreed.size()).toHex(' '), agreed.toHex(' '))
            << "agreed, with the modem lines at once";
    }
    // Takes just as many bytes as expected. An unexpected byte in front shifts the comparison and
    // fails it, while bytes that come later remain for the next call.
    void expect(const QByteArray& expected, const char* note = "") {
        EXPECT_EQ(client_->take(expected.size()).toHex(' '), expected.toHex(' ')) << note;
    }

    std::unique_ptr<RawClient> client_;
};

struct ReplyCase {
    const char* legend;
    QByteArray request;
    QByteArray reply;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.legend;
}

// Joins the connected raw client of the fixture with a table of cases. The base already is a test
// fixture, so only the parameter interface is added.
class Rfc2217ServerReplyTest : public Rfc2217ServerRawTest,
                               public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Rfc2217ServerReplyTest, AnswersTheCommandWithItsReply) {
    client_->send(GetParam().request);
    expect(GetParam().reply);
}

// Each row gets a new server, so a question is answered with the starting state: 9600 bit/s
// (0x2580), RTS and DTR off. A value that the server does not take is answered with the one in
// force, as with nine data bits, where the reply says 8. In control requests 0, 4, 7 and 10 ask
// and change nothing.
INSTANTIATE_TEST_SUITE_P(
    Commands, Rfc2217ServerReplyTest,
    ::testing::Values(
        ReplyCase{"set speed", command(1, {0, 1, 0xC2, 0}), command(101, {0, 1, 0xC2, 0})},
        ReplyCase{"ask speed", command(1, {0, 0, 0, 0}), command(101, {0, 0, 0x25, 0x80})},
        ReplyCase{"speed with 0xFF doubled both ways", command(1, {0, 0, 0xFF, 0xFF}),
                  command(101, {0, 0, 0xFF, 0xFF})},
        ReplyCase{"set data bits", command(2, {7}), command(102, {7})},
        ReplyCase{"nine data bits are not taken", command(2, {9}), command(102, {8})},
        ReplyCase{"set parity", command(3, {R::ParityOdd}), command(103, {R::ParityOdd})},
        ReplyCase{"set stop bits", command(4, {2}), command(104, {2})},
        ReplyCase{"RTS on", command(5, {11}), command(105, {11})},
        ReplyCase{"ask RTS", command(5, {10}), command(105, {12})},
        ReplyCase{"ask DTR", command(5, {7}), command(105, {9})},
        ReplyCase{"ask flow control", command(5, {0}), command(105, {1})},
        ReplyCase{"hardware flow control is not offered", command(5, {3}), command(105, {1})},
        ReplyCase{"ask break", command(5, {4}), command(105, {6})},
        ReplyCase{"modem state mask", command(11, {0x33}), command(111, {0x33})},
        ReplyCase{"line state mask", command(10, {0}), command(110, {0})},
        ReplyCase{"purge both buffers", command(12, {3}), command(112, {3})},
        ReplyCase{"ask modem state", command(7), command(107, {0x00})},
        ReplyCase{"unknown options are refused",
                  bytes({255, R::DO, 24, 255, R::WILL, 1, 255, R::WILL, 3}),
                  bytes({255, R::WONT, 24, 255, R::DONT, 1, 255, R::DO, 3})}));

TEST_F(Rfc2217ServerRawTest, NotifiesOnlyWhatTheMaskTakes) {
    client_->send(command(11, {0x10}));  // CTS only
    expect(command(111, {0x10}));
    server_.setDsr(true);  // not reported: neither DSR nor its change is in the mask
    server_.setCts(true);
    // The state now has both lines up, but the mask 0x10 lets neither the DSR bit nor the mark of
    // the CTS change (0x01) through. Since the DSR change came first, a notice for it would stand
    // in front of this one and fail the check.
    expect(command(107, {0x10}));
    client_->send(command(11, {0x33}));
    expect(command(111, {0x33}));
    server_.setCts(false);
    // 0x21 is 0x20 for DSR up plus 0x01 for the CTS change. The DSR change (0x02) is not in it: it
    // happened earlier and must not be reported now that the mask would take it.
    expect(command(107, {0x21}), "DSR on, CTS changed to off");
}

TEST_F(Rfc2217ServerRawTest, CarriesDataWithIacDoubled) {
    QByteArray fromHost;
    QObject::connect(&server_, &Rfc2217Server::bytesFromHost,
                     [&](const QByteArray& bytes) { fromHost += bytes; });
    // Seven bytes give four: the pair 255, 255 becomes one 255, and the NOP 255, 241 between B and
    // C vanishes without splitting or ending the data.
    client_->send(bytes({'A', 255, 255, 'B', 255, 241, 'C'}));
    ASSERT_TRUE(waitReal([&] { return fromHost.size() >= 4; }));
    EXPECT_EQ(fromHost, bytes({'A', 255, 'B', 'C'}));
    server_.sendToHost(bytes({1, 255, 2}));
    expect(bytes({1, 255, 255, 2}));
}

TEST_F(Rfc2217ServerRawTest, HoldsDataWhileTheClientSuspendsIt) {
    client_->send(command(8));
    client_->send(command(7));  // the answer shows that the suspension is in
    expect(command(107, {0x00}));
    server_.sendToHost("held");
    // A question about the modem state is answered even while data is held. Had the data slipped
    // out, its four bytes would come before the reply and spoil the comparison.
    client_->send(command(7));
    expect(command(107, {0x00}), "nothing before it while suspended");
    // Command 9 lifts the suspension of command 8, and the data held back must then come without a
    // further sendToHost().
    client_->send(command(9));
    expect("held");
}

}  // namespace
