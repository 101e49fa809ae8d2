/*
 * Checks how a port path is sorted into serial device, something else, or missing, and how a bare
 * device name is completed to a path under /dev. A table covers fixed system devices and entries
 * of a temporary folder made for each case; a pseudo-terminal is created separately, since its
 * name is known only at run time.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "serial/PortPath.h"

using namespace korvalen;

// What a remembered port's name leads to, looked at without opening it: real devices and files
// of this system.

namespace {

struct PathCase {
    // Also becomes the last part of the test's name, so it may hold only letters and digits, with
    // no spaces.
    const char* name;
    // A function and not a string, because the temporary folder doesn't exist until the test runs;
    // a lambda without captures converts to this pointer.
    QString (*path)(const QTemporaryDir& dir);
    PortPathKind kind;
};

class PortPathKindOf : public ::testing::TestWithParam<PathCase> {};

TEST_P(PortPathKindOf, NamesWhatThePathLeadsTo) {
    QTemporaryDir dir;
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement.
    ASSERT_TRUE(QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly));
    EXPECT_EQ(portPathKind(GetParam().path(dir)), GetParam().kind);
}

// The zero and null devices are character devices just as terminals are, so that property alone
// must not make a path serial.
INSTANTIATE_TEST_SUITE_P(
    Paths, PortPathKindOf,
    ::testing::Values(
        PathCase{"Zero", [](const QTemporaryDir&) { return QStringLiteral("/dev/zero"); },
                 PortPathKind::NotSerial},
        PathCase{"Null", [](const QTemporaryDir&) { return QStringLiteral("/dev/null"); },
                 PortPathKind::NotSerial},
        PathCase{"RegularFile", [](const QTemporaryDir& dir) { return dir.filePath("notes.txt"); },
                 PortPathKind::NotSerial},
        PathCase{"Folder", [](const QTemporaryDir& dir) { return dir.path(); },
                 PortPathKind::NotSerial},
        PathCase{"Missing",
                 [](const QTemporaryDir& dir) { return dir.filePath("ttyKorvalenUSB0"); },
                 PortPathKind::Missing},
        PathCase{"ControllingTerminal",
                 [](const QTemporaryDir&) { return QStringLiteral("/dev/tty"); },
                 PortPathKind::SerialDevice}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortPath, APseudoTerminalIsATerminalDevice) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can't be opened until grantpt and unlockpt have both succeeded on the master.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    // Looked at while the master is still open, because the slave's entry goes away once the
    // master is closed.
    EXPECT_EQ(portPathKind(slave), PortPathKind::SerialDevice) << qPrintable(slave);
    ::close(master);
}

TEST(PortPath, ADeviceNameOpensUnderDev) {
    EXPECT_EQ(devicePathOf(QStringLiteral("ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(devicePathOf(QStringLiteral("/dev/zero")), QStringLiteral("/dev/zero"));
}

}  // namespace
