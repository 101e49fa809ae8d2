// The emulator's RFC 2217 server: against our own client line, and byte-exact against a raw
// TCP client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpSocket>

#include "emulator/Rfc2217Server.h"
#include "serial/Rfc2217Line.h"
#include "tests/serial/SerialTestSupport.h"

namespace {

namespace R = Rfc2217;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Optional;

QByteArray AllByteValues() {
    QByteArray all;
    for (int value = 0; value < 256; ++value) all.append(char(value));
    return all;
}

std::vector<bool> Flags(const QSignalSpy& spy) {
    std::vector<bool> flags;
    for (const auto& arguments : spy) flags.push_back(arguments.at(0).toBool());
    return flags;
}

class Rfc2217ServerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(server.listen()) << server.errorString().toStdString(); }

    Rfc2217Server server;
};

TEST_F(Rfc2217ServerTest, TakesTheLineSettingsOurClientSets) {
    QSignalSpy baud(&server, &Rfc2217Server::baudRateChanged);
    Rfc2217Line line(server.address());
    line.setBaudRate(38400);
    line.setDataBits(7);
    line.setParity(Parity::Even);
    line.setStopBits(2);
    ASSERT_EQ(OpenFailure(line), std::nullopt) << "the client checks every confirmation";
    EXPECT_TRUE(server.hasClient());
    EXPECT_EQ(server.baudRate(), 38400);
    EXPECT_EQ(server.dataBits(), 7);
    EXPECT_EQ(server.parityCode(), R::ParityEven);
    EXPECT_EQ(server.stopSizeCode(), R::StopSizeTwo);
    ASSERT_EQ(baud.size(), 1);
    EXPECT_EQ(baud.first().at(0).toInt(), 38400);
}

TEST_F(Rfc2217ServerTest, ClientSeesTheModemLinesAsSoonAsItHasOpened) {
    server.setCts(true);
    Rfc2217Line line(server.address());
    ASSERT_EQ(OpenFailure(line), std::nullopt);
    EXPECT_TRUE(line.cts());
    EXPECT_FALSE(line.dsr());
}

TEST_F(Rfc2217ServerTest, PassesRtsAndDtrOnAndNotifiesCtsAndDsr) {
    QSignalSpy rts(&server, &Rfc2217Server::rtsChanged);
    QSignalSpy dtr(&server, &Rfc2217Server::dtrChanged);
    Rfc2217Line line(server.address());
    ASSERT_EQ(OpenFailure(line), std::nullopt);

    line.setRts(true);
    ASSERT_TRUE(WaitReal([&] { return server.rts(); }));
    line.setDtr(true);
    ASSERT_TRUE(WaitReal([&] { return server.dtr(); }));
    line.setRts(false);
    ASSERT_TRUE(WaitReal([&] { return !server.rts(); }));
    EXPECT_THAT(Flags(rts), ElementsAre(true, false));
    EXPECT_THAT(Flags(dtr), ElementsAre(true));

    server.setCts(true);
    ASSERT_TRUE(WaitReal([&] { return line.cts(); }));
    server.setDsr(true);
    ASSERT_TRUE(WaitReal([&] { return line.dsr(); }));
    server.setCts(false);
    ASSERT_TRUE(WaitReal([&] { return !line.cts(); }));
    EXPECT_TRUE(line.dsr());
}

TEST_F(Rfc2217ServerTest, CarriesEveryByteValueBothWays) {
    QByteArray fromHost;
    QObject::connect(&server, &Rfc2217Server::bytesFromHost,
                     [&](const QByteArray& bytes) { fromHost += bytes; });
    Rfc2217Line line(server.address());
    ASSERT_EQ(OpenFailure(line), std::nullopt);
    const QByteArray data = AllByteValues() + QByteArray(100, char(0xFF)) + "\xFF";

    line.write(data);
    ASSERT_TRUE(WaitReal([&] { return fromHost.size() >= data.size(); }));
    EXPECT_EQ(fromHost.toHex(), data.toHex());

    server.sendToHost(data);
    ASSERT_TRUE(WaitReal([&] { return line.bytesWaiting() >= data.size(); }));
    EXPECT_EQ(ReadAll(line).toHex(), data.toHex());
}

TEST_F(Rfc2217ServerTest, ClientLeavingDropsRtsAndDtr) {
    QSignalSpy left(&server, &Rfc2217Server::clientDisconnected);
    QSignalSpy rts(&server, &Rfc2217Server::rtsChanged);
    Rfc2217Line line(server.address());
    ASSERT_EQ(OpenFailure(line), std::nullopt);
    line.setRts(true);
    line.setDtr(true);
    ASSERT_TRUE(WaitReal([&] { return server.rts() && server.dtr(); }));
    line.close();
    ASSERT_TRUE(WaitReal([&] { return !left.isEmpty(); }));
    EXPECT_FALSE(server.hasClient());
    EXPECT_FALSE(server.rts());
    EXPECT_FALSE(server.dtr());
    EXPECT_THAT(Flags(rts), ElementsAre(true, false));
}

TEST_F(Rfc2217ServerTest, DroppedClientSeesItsLineLost) {
    Rfc2217Line line(server.address());
    ASSERT_EQ(OpenFailure(line), std::nullopt);
    QSignalSpy lost(&line, &SerialPort::lineLost);
    server.dropClient();
    ASSERT_TRUE(WaitReal([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(line.isOpen());
    EXPECT_THROW(line.write("x"), SerialPortError);
}

TEST_F(Rfc2217ServerTest, TakesOneClientAtATime) {
    Rfc2217Line first(server.address());
    ASSERT_EQ(OpenFailure(first), std::nullopt);
    Rfc2217Line second(server.address());
    EXPECT_THAT(OpenFailure(second), Optional(HasSubstr(server.address().toStdString())));
    EXPECT_TRUE(first.isOpen());
    first.close();
    ASSERT_TRUE(WaitReal([&] { return !server.hasClient(); }));
    Rfc2217Line third(server.address());
    EXPECT_EQ(OpenFailure(third), std::nullopt) << "the port is free again";
}

TEST(Rfc2217ServerLifetime, ServerFreedFromItsOwnDataHandlerLeavesNothingBehind) {
    auto* server = new Rfc2217Server;
    ASSERT_TRUE(server->listen());
    Rfc2217Line line(server->address());
    ASSERT_EQ(OpenFailure(line), std::nullopt);
    bool freed = false;
    QObject::connect(server, &Rfc2217Server::bytesFromHost, [&] {
        delete server;
        freed = true;
    });
    line.write("bye");
    line.setRts(true);  // more to read behind the data when the server goes
    ASSERT_TRUE(WaitReal([&] { return freed; }));
    WaitReal([&] { return !line.isOpen(); });
    EXPECT_FALSE(line.isOpen()) << "freeing the server ended the connection";
}

// A bare TCP client, to see the server's bytes exactly.
class RawClient {
  public:
    explicit RawClient(quint16 port) {
        FSocket.connectToHost(QHostAddress::LocalHost, port);
        WaitReal([&] { return FSocket.state() == QAbstractSocket::ConnectedState; });
    }
    void Send(const QByteArray& raw) {
        FSocket.write(raw);
        FSocket.flush();
    }
    // The next `count` bytes from the server (fewer when they do not come).
    QByteArray Take(qsizetype count) {
        WaitReal([&] {
            FBuffer += FSocket.readAll();
            return FBuffer.size() >= count;
        });
        const QByteArray taken = FBuffer.left(count);
        FBuffer.remove(0, taken.size());
        return taken;
    }

  private:
    QTcpSocket FSocket;
    QByteArray FBuffer;
};

QByteArray Command(int command, std::initializer_list<int> value = {}) {
    return R::ComPortCommand(std::uint8_t(command), Bytes(value));
}

class Rfc2217ServerRawTest : public Rfc2217ServerTest {
  protected:
    // Connects, checks the server's opening and takes up the COM port option.
    void SetUp() override {
        Rfc2217ServerTest::SetUp();
        client = std::make_unique<RawClient>(server.port());
        ASSERT_EQ(client->Take(6).toHex(' '), Bytes({255, R::WILL, 0, 255, R::DO, 0}).toHex(' '))
            << "binary mode, both ways";
        client->Send(Bytes({255, R::WILL, 44}));
        const QByteArray agreed = Bytes({255, R::DO, 44}) + Command(107, {0x00});
        ASSERT_EQ(client->Take(agreed.size()).toHex(' '), agreed.toHex(' '))
            << "agreed, with the modem lines at once";
    }
    void Expect(const QByteArray& expected, const char* note = "") {
        EXPECT_EQ(client->Take(expected.size()).toHex(' '), expected.toHex(' ')) << note;
    }

    std::unique_ptr<RawClient> client;
};

struct ReplyCase {
    const char* legend;
    QByteArray request;
    QByteArray reply;
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.legend;
}

class Rfc2217ServerReplyTest : public Rfc2217ServerRawTest,
                               public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Rfc2217ServerReplyTest, AnswersTheCommandWithItsReply) {
    client->Send(GetParam().request);
    Expect(GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Rfc2217ServerReplyTest,
    ::testing::Values(
        ReplyCase{"set speed", Command(1, {0, 1, 0xC2, 0}), Command(101, {0, 1, 0xC2, 0})},
        ReplyCase{"ask speed", Command(1, {0, 0, 0, 0}), Command(101, {0, 0, 0x25, 0x80})},
        ReplyCase{"speed with 0xFF doubled both ways", Command(1, {0, 0, 0xFF, 0xFF}),
                  Command(101, {0, 0, 0xFF, 0xFF})},
        ReplyCase{"set data bits", Command(2, {7}), Command(102, {7})},
        ReplyCase{"nine data bits are not taken", Command(2, {9}), Command(102, {8})},
        ReplyCase{"set parity", Command(3, {R::ParityOdd}), Command(103, {R::ParityOdd})},
        ReplyCase{"set stop bits", Command(4, {2}), Command(104, {2})},
        ReplyCase{"RTS on", Command(5, {11}), Command(105, {11})},
        ReplyCase{"ask RTS", Command(5, {10}), Command(105, {12})},
        ReplyCase{"ask DTR", Command(5, {7}), Command(105, {9})},
        ReplyCase{"ask flow control", Command(5, {0}), Command(105, {1})},
        ReplyCase{"hardware flow control is not offered", Command(5, {3}), Command(105, {1})},
        ReplyCase{"ask break", Command(5, {4}), Command(105, {6})},
        ReplyCase{"modem state mask", Command(11, {0x33}), Command(111, {0x33})},
        ReplyCase{"line state mask", Command(10, {0}), Command(110, {0})},
        ReplyCase{"purge both buffers", Command(12, {3}), Command(112, {3})},
        ReplyCase{"ask modem state", Command(7), Command(107, {0x00})},
        ReplyCase{"unknown options are refused",
                  Bytes({255, R::DO, 24, 255, R::WILL, 1, 255, R::WILL, 3}),
                  Bytes({255, R::WONT, 24, 255, R::DONT, 1, 255, R::DO, 3})}));

TEST_F(Rfc2217ServerRawTest, NotifiesOnlyWhatTheMaskTakes) {
    client->Send(Command(11, {0x10}));  // CTS only
    Expect(Command(111, {0x10}));
    server.setDsr(true);  // not reported: neither DSR nor its change is in the mask
    server.setCts(true);
    Expect(Command(107, {0x10}));
    client->Send(Command(11, {0x33}));
    Expect(Command(111, {0x33}));
    server.setCts(false);
    Expect(Command(107, {0x21}), "DSR on, CTS changed to off");
}

TEST_F(Rfc2217ServerRawTest, CarriesDataWithIacDoubled) {
    QByteArray fromHost;
    QObject::connect(&server, &Rfc2217Server::bytesFromHost,
                     [&](const QByteArray& bytes) { fromHost += bytes; });
    client->Send(Bytes({'A', 255, 255, 'B', 255, 241, 'C'}));
    ASSERT_TRUE(WaitReal([&] { return fromHost.size() >= 4; }));
    EXPECT_EQ(fromHost, Bytes({'A', 255, 'B', 'C'}));
    server.sendToHost(Bytes({1, 255, 2}));
    Expect(Bytes({1, 255, 255, 2}));
}

TEST_F(Rfc2217ServerRawTest, HoldsDataWhileTheClientSuspendsIt) {
    client->Send(Command(8));
    client->Send(Command(7));  // the answer shows that the suspension is in
    Expect(Command(107, {0x00}));
    server.sendToHost("held");
    client->Send(Command(7));
    Expect(Command(107, {0x00}), "nothing before it while suspended");
    client->Send(Command(9));
    Expect("held");
}

}  // namespace
