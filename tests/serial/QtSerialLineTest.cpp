// The QSerialPort line on a pseudo-terminal: a real tty device that the test drives from the
// other end.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTemporaryFile>
#include <utility>

#include "serial/ComPort.h"
#include "serial/LowLatency.h"
#include "serial/QtSerialLine.h"
#include "tests/serial/SerialTestSupport.h"

using namespace korvalen;

namespace {

class Pty {
  public:
    Pty() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            name_ = QString::fromLocal8Bit(name);
            fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty() {
        closeMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return !name_.isEmpty(); }
    const QString& deviceName() const { return name_; }
    void write(const QByteArray& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), bytes.size());
    }
    QByteArray read() {
        QByteArray bytes;
        char buffer[256];
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
        return bytes;
    }
    // Hangs up the line under the open device, as unplugging a USB adapter would.
    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

  private:
    int master_ = -1;
    int slave_ = -1;
    QString name_;
};

class QtSerialLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok()) << "no pseudo-terminal";
        port_.setPortName(pty_.deviceName());
        port_.setBaudRate(38400);
        ASSERT_EQ(openFailure(port_), std::nullopt);
    }

    Pty pty_;
    ComPort port_;
};

TEST_F(QtSerialLineTest, CarriesBytesBothWaysAndAnnouncesThemFromTheEventLoop) {
    QSignalSpy available(&port_, &SerialPort::dataAvailable);
    pty_.write(
        "\x02"
        "abc\xFF");
    ASSERT_TRUE(waitReal([&] { return port_.bytesWaiting() == 5 && !available.isEmpty(); }));
    EXPECT_EQ(available.last().at(0).toInt(), 5);
    QByteArray read;
    while (port_.bytesWaiting() > 0) read.append(char(port_.readByte()));
    EXPECT_EQ(read,
              "\x02"
              "abc\xFF");
    EXPECT_EQ(port_.readByte(), 0) << "nothing left";

    port_.write("to the printer");
    QByteArray sent;
    ASSERT_TRUE(waitReal([&] {
        sent += pty_.read();
        return sent.size() >= 14;
    }));
    EXPECT_EQ(sent, "to the printer");
}

// A second program on the same port (here a second port object, as a second Korvalen would
// have) is refused with Qt's lock text, which the user is then told in Greek.
TEST_F(QtSerialLineTest, APortAlreadyOpenIsRefusedAsLocked) {
    ComPort second;
    second.setPortName(pty_.deviceName());
    const std::optional<std::string> failure = openFailure(second);
    ASSERT_NE(failure, std::nullopt);
    EXPECT_THAT(*failure, ::testing::HasSubstr("locking the device"));
    EXPECT_THAT(*failure, ::testing::HasSubstr(pty_.deviceName().toStdString()));
}

// The program frees its device, and so the port, from handlers: the line must survive that.
TEST_F(QtSerialLineTest, PortClosedFromItsOwnDataHandlerLeavesNothingBehind) {
    bool handled = false;
    QObject::connect(&port_, &SerialPort::dataAvailable, &port_, [&] {
        handled = true;
        port_.close();
    });
    pty_.write("data");
    ASSERT_TRUE(waitReal([&] { return handled; }));
    EXPECT_FALSE(port_.isOpen());
    pty_.write("more");
    waitReal([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace

namespace {

// A hung-up tty reads as end of file for ever; left open, the event loop would spin on it.
TEST_F(QtSerialLineTest, HungUpLineReadsAsAClosedPort) {
    QSignalSpy lost(&port_, &SerialPort::lineLost);
    pty_.closeMaster();
    ASSERT_TRUE(waitReal([&] { return !lost.isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(port_.isOpen());
    EXPECT_FALSE(port_.cts());
    EXPECT_THAT(lost.first().at(0).toString().toStdString(),
                ::testing::HasSubstr(pty_.deviceName().toStdString()));
    EXPECT_THROW(port_.write("x"), SerialPortError);
}

}  // namespace

namespace {

// A pseudo-terminal has no low-latency mode: the request at open is refused, and the line opens,
// reads and writes as if it had not been made.
TEST(QtSerialLineLowLatency, RefusedByAPseudoTerminalAndTheLineGoesOn) {
    Pty pty;
    ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
    QtSerialLine line(pty.deviceName());
    EXPECT_EQ(line.lowLatency(), LowLatency::NotAsked);
    line.setBaudRate(38400);
    ASSERT_EQ(openFailure(line), std::nullopt);
    EXPECT_EQ(line.lowLatency(), LowLatency::Refused);

    const QByteArray answer = QByteArray("\x02") + "answer" + "\x03";
    pty.write(answer);
    ASSERT_TRUE(waitReal([&] { return line.bytesWaiting() == answer.size(); }));
    EXPECT_EQ(readAll(line), answer);
    line.write("frame");
    QByteArray sent;
    ASSERT_TRUE(waitReal([&] {
        sent += pty.read();
        return sent.size() >= 5;
    }));
    EXPECT_EQ(sent, "frame");
    line.close();
    EXPECT_FALSE(line.isOpen());
}

// Handles without a serial driver behind them: the request says no and leaves nothing to undo.
TEST(QtSerialLineLowLatency, RefusedWhereNoSerialDriverAnswers) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    const int terminal = ::open(pty.deviceName().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    for (const auto& [legend, handle] :
         {std::pair{"no handle", -1}, std::pair{"a regular file", file.handle()},
          std::pair{"a pseudo-terminal", terminal}}) {
        const LowLatencyRequest request = requestLowLatency(handle);
        EXPECT_EQ(request.outcome, LowLatency::Refused) << legend;
        EXPECT_FALSE(request.changed) << legend;
        releaseLowLatency(handle);  // nothing to undo, and no harm done
    }
    ::close(terminal);
}

}  // namespace
