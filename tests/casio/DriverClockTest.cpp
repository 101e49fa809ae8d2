// The driver's waits on the clock it is handed: every pause, answer wait, repeat and line wait
// ends on the tick the protocol gives it, and an answered frame takes no time on that clock.
#include <gmock/gmock.h>

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/Rfc2217Line.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"
#include "tests/support/ManualTickSource.h"

using namespace korvalen;

namespace {

// 10 ms into tick 1000: the first pause runs to the boundary of tick 1002.
constexpr std::uint32_t StartMs = 1000 * 55 + 10;

const char* nameOf(SentKind kind) {
    switch (kind) {
        case SentKind::Opening:
            return "opening";
        case SentKind::Single:
            return "single";
        case SentKind::BlockCommand:
            return "block command";
        case SentKind::Poll:
            return "poll";
        case SentKind::Closing:
            return "closing";
        default:
            return "other";
    }
}

// What the driver or the line did on the port, and when: "poll 1021+0" is a poll frame written at
// the start of tick 1021.
template <class Base>
class ClockSteps : public Base {
  protected:
    using Base::clock_;
    using Base::ms;
    using Base::port_;

    ClockSteps() {
        clock_.set(StartMs);
        port_->setCtsFollowsRts(true);
        const auto answer = port_->onWrite;
        port_->onWrite = [this, answer](const QByteArray& frame) {
            note(nameOf(kindOf(frame)));
            answer(frame);
        };
        port_->onRts = [this](bool on) { note(on ? "RTS on" : "RTS off"); };
    }

    void note(const std::string& what) {
        steps_.push_back(what + " " + std::to_string(ms() / TickMilliseconds) + "+" +
                         std::to_string(ms() % TickMilliseconds));
    }

    ScriptedPrinter printer_{*port_};
    std::vector<std::string> steps_;
};

using DriverClockTest = ClockSteps<CasioTest>;
using LineClockTest = ClockSteps<LineTest>;

struct TransactionCase {
    const char* name;
    QByteArray command;
    QByteArray data;
    bool ctsFollowsRts;
    // Transmissions left unanswered, by the frame's kind and its transmission count so far.
    std::function<bool(SentKind kind, int transmission)> quiet;
    bool result;
    std::vector<std::string> steps;
    QByteArray readData;  // what a block read gathers
};

class DriverClockTransactionTest : public LineClockTest,
                                   public ::testing::WithParamInterface<TransactionCase> {};

TEST_P(DriverClockTransactionTest, EveryWaitEndsOnItsTick) {
    const TransactionCase& c = GetParam();
    port_->setCtsFollowsRts(c.ctsFollowsRts);
    printer_.commandDataLength = int(c.data.size());
    printer_.polls = {pollAnswer("AB"), pollAnswer("CD")};
    std::vector<int> transmissions(int(SentKind::Other) + 1, 0);
    printer_.stayQuiet = [&](const QByteArray& frame) {
        const SentKind kind = kindOf(frame);
        return c.quiet && c.quiet(kind, transmissions[int(kind)]++);
    };
    port_->open();

    const TransactionResult result = run(c.command, c.data);
    EXPECT_EQ(result.done, c.result);
    EXPECT_EQ(steps_, c.steps);
    if (c.command == "I") {
        EXPECT_EQ(result.readData, c.readData);
    }
}

const TransactionCase TransactionCases[] = {
    // The pause before the claim runs out at the second tick boundary; answers take no time.
    {"EveryFrameAnsweredAtOnce",
     "S",
     {},
     true,
     {},
     true,
     {"RTS on 1002+0", "opening 1002+0", "single 1002+0", "RTS off 1002+0"},
     {}},
    // An unanswered transmission started on a tick boundary is repeated 19 ticks later: its 18
    // ticks run out once the clock reaches the tick after the last of them.
    {"RepeatsInABlockRead",
     "I",
     "00010002",
     true,
     [](SentKind kind, int transmission) {
         return (kind == SentKind::BlockCommand && transmission == 0) ||
                (kind == SentKind::Poll && transmission == 1);
     },
     true,
     {"RTS on 1002+0", "opening 1002+0", "block command 1002+0", "block command 1021+0",
      "poll 1021+0", "poll 1021+0", "poll 1040+0", "poll 1040+0", "closing 1040+0",
      "RTS off 1040+0"},
     "ABCD"},
    // Eight transmissions 19 ticks apart, then the line is let go at the end of the last wait.
    {"NeverAnswered",
     "S",
     {},
     true,
     [](SentKind, int) { return true; },
     false,
     {"RTS on 1002+0", "opening 1002+0", "opening 1021+0", "opening 1040+0", "opening 1059+0",
      "opening 1078+0", "opening 1097+0", "opening 1116+0", "opening 1135+0", "RTS off 1154+0"},
     {}},
    // The line is looked at every few milliseconds; the 180 ticks from tick 1002 run out as
    // tick 1183 begins.
    {"CtsNeverRises", "S", {}, false, {}, false, {"RTS on 1002+0", "RTS off 1183+0"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Transactions, DriverClockTransactionTest,
                         ::testing::ValuesIn(TransactionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineClockTest, AnsweredFramesNeverMoveTheClock) {
    port_->open();
    for (int i = 0; i < 40; ++i) printer_.polls.push_back(pollAnswer("x"));
    const int jumpsBefore = clock_.jumps();
    const TransactionResult result = run("L");
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.readData, QByteArray(40, 'x'));
    EXPECT_EQ(clock_.jumps() - jumpsBefore, 1) << "only the pause before the claim idles";
    EXPECT_EQ(ms(), 1002u * 55);
}

// A refused open waits 9 ticks before the second attempt, which leaves RTS off; the open port
// then settles 36 ticks before the first command claims the line after its pause.
TEST_F(DriverClockTest, ConnectWaitsTheOpenRetryAndTheSettlingOnTheDriversClock) {
    port_->failOpen(1);
    device_->connect();
    EXPECT_EQ(port_->openAttempts(), 2);
    ASSERT_GE(steps_.size(), 2u);
    EXPECT_EQ(steps_[0], "RTS off 1010+0");
    EXPECT_EQ(steps_[1], "RTS on 1049+0");
}

// Two drivers, each on its own clock: the waits of one leave the other's clock alone.
TEST_F(DriverClockTest, EachDriverWaitsOnItsOwnClock) {
    ManualTickSource otherClock(StartMs);
    auto* otherPort = new ScriptedSerialPort;
    CasioDriver* other = new CasioDriver(nullptr, nullptr, otherPort);
    other->setClock(otherClock);
    otherPort->open();
    otherPort->setCtsFollowsRts(true);
    port_->open();
    printer_.stayQuiet = [](const QByteArray&) { return true; };

    EXPECT_FALSE(device_->selectFunction(1));
    EXPECT_EQ(ms(), 1154u * 55);
    EXPECT_EQ(otherClock.milliseconds(), StartMs);

    EXPECT_FALSE(other->selectFunction(1));
    EXPECT_EQ(otherClock.milliseconds(), 1154u * 55);
    EXPECT_EQ(ms(), 1154u * 55);
    EXPECT_EQ(&otherPort->clock(), &otherClock) << "the port's own waits follow the driver";
    delete other;
}

}  // namespace

namespace {

// A network serial server that takes the connection and never negotiates: the open fails once,
// in the time its reason names, and is not waited out a second time.
TEST(DriverOpenTimeout, ANetworkPortThatNeverNegotiatesFailsInTheTimeItNames) {
    QTcpServer server;  // the system accepts the connection; nobody ever answers on it
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    ManualTickSource clock(StartMs);
    auto* line = new Rfc2217Line(QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.serverPort()));
    std::unique_ptr<CasioDriver> driver(new CasioDriver(nullptr, nullptr, line));
    driver->setClock(clock);

    EXPECT_FALSE(driver->openPort());
    EXPECT_THAT(driver->lineError().toStdString(), ::testing::HasSubstr("within 5 s"));
    EXPECT_LE(clock.milliseconds() - StartMs,
              std::uint32_t(Rfc2217Line::DefaultOpenTimeout.count() + TickMilliseconds));
}

}  // namespace
