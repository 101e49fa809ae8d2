#include <string>

#include "serial/SerialPortFactory.h"
#include "tests/casio/CasioFixture.h"
#include "tests/casio/PrinterFrames.h"
#include "tests/support/Fp700Driver.h"
#include "tests/support/TestSeams.h"

using namespace korvalen;

namespace {

using Event = ScriptedSerialPort::EventKind;

TEST_F(CasioTest, CreationGivesTheComponentsAndTheDefaults) {
    EXPECT_EQ(device_->port(), port_);
    EXPECT_EQ(port_->parent(), device_);
    ASSERT_NE(CasioDriverTestSeam::cutTimer(*device_), nullptr);
    EXPECT_EQ(CasioDriverTestSeam::cutTimer(*device_)->parent(), device_);
    EXPECT_EQ(CasioDriverTestSeam::cutTimer(*device_)->interval(), 0)
        << "cuts frames as soon as the burst is handled";
    EXPECT_FALSE(CasioDriverTestSeam::cutTimer(*device_)->enabled());
    EXPECT_FALSE(port_->isOpen());
    EXPECT_EQ(device_->state().comNumber, 1);
    EXPECT_EQ(device_->state().baud, 38400);
    EXPECT_EQ(device_->state().parity, "N");
    EXPECT_EQ(device_->state().dataBits, 8);
    EXPECT_EQ(device_->state().stopBits, 1);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::NotConnected);
    EXPECT_EQ(device_->state().lastCommTime, 0);
}

TEST(CasioCreation, WithoutAPortTheDriverMakesOne) {
    ScriptedSerialPort* made = nullptr;
    setSerialPortMaker([&](QObject* parent) { return made = new ScriptedSerialPort(parent); });
    auto* device = new Fp700Driver(nullptr);
    setSerialPortMaker({});
    EXPECT_EQ(device->port(), made);
    EXPECT_EQ(made->parent(), device);
    EXPECT_EQ(device->state().baud, 38400);
    delete device;
}

TEST_F(CasioTest, OpenPortHandsTheSettingsToThePort) {
    device_->setComNumber(7);
    device_->setBaud(9600);
    deviceState(*device_).dataBits = 7;
    deviceState(*device_).stopBits = 2;
    EXPECT_TRUE(device_->openPort());
    EXPECT_EQ(port_->portNumber(), 7);
    EXPECT_EQ(port_->baudRate(), 9600);
    EXPECT_EQ(port_->dataBits(), 7);
    EXPECT_EQ(port_->stopBits(), 2);
    EXPECT_EQ(port_->parity(), Parity::None);
}

struct ParityCase {
    std::string name;
    QByteArray letter;
    Parity before;
    Parity after;
};

class ParityTest : public CasioTest, public ::testing::WithParamInterface<ParityCase> {};

TEST_P(ParityTest, TheFirstLetterChoosesTheParity) {
    port_->setParity(GetParam().before);
    deviceState(*device_).parity = GetParam().letter;
    EXPECT_TRUE(device_->openPort());
    EXPECT_EQ(port_->parity(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, ParityTest,
    ::testing::Values(ParityCase{"LowerE", "e", Parity::None, Parity::Even},
                      ParityCase{"UpperE", "E", Parity::None, Parity::Even},
                      ParityCase{"LowerO", "o", Parity::Even, Parity::Odd},
                      ParityCase{"UpperN", "N", Parity::Odd, Parity::None},
                      ParityCase{"LowerN", "n", Parity::Even, Parity::None},
                      ParityCase{"EmptyKeeps", "", Parity::Odd, Parity::Odd},
                      ParityCase{"OtherLetterKeeps", "M", Parity::Even, Parity::Even},
                      ParityCase{"FreshPortHasNone", "x", Parity::None, Parity::None}),
    [](const auto& info) { return info.param.name; });

TEST_F(CasioTest, APortThatCannotOpenIsTriedTwiceWithAWaitAfterEachFailure) {
    port_->failOpen(5, "No such file or directory");
    const std::uint32_t start = ms();
    EXPECT_FALSE(device_->openPort());
    EXPECT_EQ(port_->openAttempts(), 2);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::PortNotOpened);
    EXPECT_GE(ticksSince(start), 2 * 9);
    EXPECT_LE(ticksSince(start), 2 * 10 + 1);
    EXPECT_EQ(port_->lastOpenError(), "No such file or directory");
    EXPECT_TRUE(port_->rtsChanges().empty());
}

TEST_F(CasioTest, ASecondAttemptThatOpensSucceeds) {
    port_->failOpen(1);
    const std::uint32_t start = ms();
    EXPECT_TRUE(device_->openPort());
    EXPECT_EQ(port_->openAttempts(), 2);
    EXPECT_GE(ticksSince(start), 9);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::Ready);
    ASSERT_EQ(port_->events().size(), 3u);
    EXPECT_EQ(port_->events()[0].kind, Event::Open);
    EXPECT_EQ(port_->events()[1].kind, Event::Rts);
    EXPECT_FALSE(port_->events()[1].on);
    EXPECT_EQ(port_->events()[2].kind, Event::Dtr);
    EXPECT_TRUE(port_->events()[2].on);
}

TEST_F(CasioTest, ConnectWithAPortThatCannotOpenFails) {
    port_->failOpen(2);
    const Connection connection = device_->connect();
    EXPECT_FALSE(connection.lineOpen);
    EXPECT_FALSE(connection.answered);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::PortNotOpened);
    EXPECT_EQ(device_->state().lastZ, 0);  // no initialisation ran
}

TEST_F(CasioTest, ConnectWithASilentPrinterStillSucceeds) {
    port_->setCtsFollowsRts(true);
    ScriptedPrinter printer(*port_);
    printer.stayQuiet = [](const QByteArray&) { return true; };
    const std::uint32_t start = ms();
    const Connection connection = device_->connect();
    EXPECT_TRUE(connection.lineOpen);
    EXPECT_FALSE(connection.answered);
    EXPECT_GE(ticksSince(start), 36);
    EXPECT_EQ(device_->state().connectionState, ConnectionState::NotInitialised);
    EXPECT_EQ(device_->state().lastZ, -1);
    // The identity command fails first, so the status command is never sent.
    for (const QByteArray& frame : port_->writes())
        EXPECT_FALSE(frame.contains("wS")) << frame.toHex(' ').toStdString();
    EXPECT_TRUE(messages_.messages().empty());
}

TEST_F(CasioTest, ClosePortClosesAnOpenPortAndLeavesAClosedOne) {
    device_->closePort();
    EXPECT_TRUE(device_->openPort());
    device_->closePort();
    EXPECT_FALSE(port_->isOpen());
}

}  // namespace
