// The QSerialPort line on a pseudo-terminal: a real tty device that the test drives from the
// other end.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <QSignalSpy>

#include "serial/ComPort.h"
#include "tests/serial/SerialTestSupport.h"

namespace {

class Pty {
  public:
    Pty() {
        char name[256] = {};
        if (openpty(&FMaster, &FSlave, name, nullptr, nullptr) == 0) {
            FName = QString::fromLocal8Bit(name);
            fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty() {
        CloseMaster();
        if (FSlave >= 0) ::close(FSlave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return !FName.isEmpty(); }
    const QString& DeviceName() const { return FName; }
    void Write(const QByteArray& bytes) {
        ASSERT_EQ(::write(FMaster, bytes.data(), bytes.size()), bytes.size());
    }
    QByteArray Read() {
        QByteArray bytes;
        char buffer[256];
        for (ssize_t n; (n = ::read(FMaster, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
        return bytes;
    }
    // Hangs up the line under the open device, as unplugging a USB adapter would.
    void CloseMaster() {
        if (FMaster >= 0) ::close(FMaster);
        FMaster = -1;
    }

  private:
    int FMaster = -1;
    int FSlave = -1;
    QString FName;
};

class QtSerialLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal";
        port.setPortName(pty.DeviceName());
        port.setBaudRate(38400);
        ASSERT_EQ(OpenFailure(port), std::nullopt);
    }

    Pty pty;
    ComPort port;
};

TEST_F(QtSerialLineTest, CarriesBytesBothWaysAndAnnouncesThemFromTheEventLoop) {
    QSignalSpy available(&port, &SerialPort::dataAvailable);
    pty.Write(
        "\x02"
        "abc\xFF");
    ASSERT_TRUE(WaitReal([&] { return port.bytesWaiting() == 5 && !available.isEmpty(); }));
    EXPECT_EQ(available.last().at(0).toInt(), 5);
    QByteArray read;
    while (port.bytesWaiting() > 0) read.append(char(port.readByte()));
    EXPECT_EQ(read,
              "\x02"
              "abc\xFF");
    EXPECT_EQ(port.readByte(), 0) << "nothing left";

    port.write("to the printer");
    QByteArray sent;
    ASSERT_TRUE(WaitReal([&] {
        sent += pty.Read();
        return sent.size() >= 14;
    }));
    EXPECT_EQ(sent, "to the printer");
}

// The program frees its device, and so the port, from handlers: the line must survive that.
TEST_F(QtSerialLineTest, PortClosedFromItsOwnDataHandlerLeavesNothingBehind) {
    bool handled = false;
    QObject::connect(&port, &SerialPort::dataAvailable, &port, [&] {
        handled = true;
        port.close();
    });
    pty.Write("data");
    ASSERT_TRUE(WaitReal([&] { return handled; }));
    EXPECT_FALSE(port.isOpen());
    pty.Write("more");
    WaitReal([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace

namespace {

// A hung-up tty reads as end of file for ever; left open, the event loop would spin on it.
TEST_F(QtSerialLineTest, HungUpLineReadsAsAClosedPort) {
    QSignalSpy lost(&port, &SerialPort::lineLost);
    pty.CloseMaster();
    ASSERT_TRUE(WaitReal([&] { return !lost.isEmpty(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.cts());
    EXPECT_THAT(lost.first().at(0).toString().toStdString(),
                ::testing::HasSubstr(pty.DeviceName().toStdString()));
    EXPECT_THROW(port.write("x"), SerialPortError);
}

}  // namespace
