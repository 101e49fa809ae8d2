// Our RFC 2217 client against servers that flood the line as fast as the connection takes it
// (tests/serial/flood_peer.py, from the first byte on): the line must open, keep the data the
// server echoes coming through between notifications or requests, hand on no more than a queue's
// worth of a data flood between two writes, and owe a flood of requests no flood of answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "serial/ReceivedBytes.h"
#include "serial/Rfc2217Line.h"
#include "tests/serial/SerialTestSupport.h"
#include "tests/support/FloodPeer.h"

using namespace korvalen;

namespace {

namespace R = Rfc2217;

struct FloodCase {
    const char* legend;
    const char* flood;  // flood_peer.py --flood
};

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << c.legend;
}

class FloodedLine : public ::testing::TestWithParam<FloodCase> {};

// What the line hands out, searched for `token` as it comes; only a token's length of it is kept.
bool comesThrough(SerialPort& line, const QByteArray& token) {
    QByteArray tail;
    return waitReal(
        [&] {
            while (line.bytesWaiting() > 0) {
                tail.append(char(line.readByte()));
                if (tail.endsWith(token)) return true;
                if (tail.size() > token.size()) tail.remove(0, tail.size() - token.size());
            }
            return false;
        },
        std::chrono::seconds(60));
}

TEST_P(FloodedLine, OpensAndKeepsTheEchoedDataComing) {
    FloodPeer peer;
    QString why;
    ASSERT_TRUE(peer.start({"--flood", GetParam().flood, "--from-start"}, &why))
        << why.toStdString();
    Rfc2217Line line(peer.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    EXPECT_TRUE(line.cts());
    for (const QByteArray& token :
         {QByteArray("\x02ping 1\x03"), QByteArray("\x02ping\xFF 2\x03")}) {
        line.write(token);
        EXPECT_TRUE(comesThrough(line, token)) << token.toHex(' ').toStdString();
    }
    EXPECT_TRUE(line.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Floods, FloodedLine,
                         ::testing::Values(FloodCase{"modem state notifications", "notifications"},
                                           FloodCase{"option requests", "negotiations"}));

// A printer answers what it is sent, a frame at most: between two writes the line hands on no more
// data than its queue holds, however long a server keeps flooding, and the next write opens the
// way again.
TEST(FloodedLineData, NoMoreThanAQueuesWorthComesBetweenTwoWrites) {
    FloodPeer peer;
    QString why;
    ASSERT_TRUE(peer.start({"--flood", "data", "--from-start"}, &why)) << why.toStdString();
    Rfc2217Line line(peer.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    for (int write = 0; write < 2; ++write) {
        qsizetype taken = 0;
        const auto takeAll = [&] {
            while (line.bytesWaiting() > 0) {
                line.readByte();
                ++taken;
            }
            return taken >= ReceivedBytes::MaxWaiting;
        };
        ASSERT_TRUE(waitReal(takeAll, std::chrono::seconds(60))) << "write " << write;
        waitReal([&] { return takeAll() && false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(taken, ReceivedBytes::MaxWaiting) << "write " << write;
        line.write("x");
    }
    EXPECT_TRUE(line.isOpen());
}

// Each request deserves its answer, but a thousand of the same in one go get it far fewer times.
TEST(Rfc2217LineRequests, ARepeatedRequestIsNotAnsweredOnceForEach) {
    ScriptedTelnetPeer peer;
    Rfc2217Line line(peer.address());
    ASSERT_EQ(openFailure(line), std::nullopt);
    const qsizetype before = peer.received().size();
    QByteArray requests;
    for (int i = 0; i < 1000; ++i) requests += R::negotiation(R::DO, 99);
    peer.send(requests);
    const QByteArray refusal = R::negotiation(R::WONT, 99);
    ASSERT_TRUE(waitReal([&] { return peer.received().mid(before).contains(refusal); }));
    waitReal([] { return false; }, std::chrono::milliseconds(100));
    const QByteArray sent = peer.received().mid(before);
    EXPECT_EQ(sent.size() % refusal.size(), 0) << sent.toHex(' ').toStdString();
    EXPECT_LE(sent.count(refusal), 10);
    EXPECT_EQ(sent.size(), sent.count(refusal) * refusal.size()) << "nothing but refusals";
}

}  // namespace
