/*
 * Checks how a COM number becomes a device path or network address, how a name is read back as a
 * number, and what ComPort reports when an open fails or succeeds. The name rules run from two
 * tables of cases, one row per test. The ComPort tests choose a port, try to open it through
 * openFailure, and compare the text it returns with lastOpenError. Where a case depends on the
 * environment, a ScopedEnvironment is set up before the port is chosen.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "serial/ComPort.h"
#include "serial/PortNames.h"
#include "tests/serial/SerialTestSupport.h"

using namespace korvalen;

namespace {

using ::testing::HasSubstr;
using ::testing::Optional;

struct NameCase {
    const char* legend;
    int number;
    // No value and an empty value are separate cases: both are expected to lead to the default
    // device.
    std::optional<QByteArray> variable;  // KORVALEN_COM<number>
    const char* expected;
};

// GoogleTest finds this overload by argument type and prints the legend in place of the raw bytes
// of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.legend;
}

class ResolvePortNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ResolvePortNameTest, LeadsComNumbersWhereTheyShould) {
    const NameCase& c = GetParam();
    // Declared before the variable so that it is destroyed after it: the pointer from constData()
    // stays valid for the variable's whole life.
    const QByteArray name = "KORVALEN_COM" + QByteArray::number(c.number);
    ScopedEnvironment variable(name.constData(), c.variable);
    EXPECT_EQ(resolvePortName(c.number).toStdString(), c.expected);
}

// The default device counts from zero, so COM255 leads to ttyS254. The last three rows set a
// variable that would name a usable path, yet expect an empty name: the range 1 to 255 holds
// before the environment has a say.
INSTANTIATE_TEST_SUITE_P(
    Names, ResolvePortNameTest,
    ::testing::Values(
        NameCase{"COM1 is the first serial device", 1, std::nullopt, "/dev/ttyS0"},
        NameCase{"COM2", 2, std::nullopt, "/dev/ttyS1"},
        NameCase{"COM255, the last", 255, std::nullopt, "/dev/ttyS254"},
        NameCase{"a device named for the port", 3, "/dev/ttyUSB0", "/dev/ttyUSB0"},
        NameCase{"a network port", 4, "rfc2217://printer:4001", "rfc2217://printer:4001"},
        NameCase{"an empty variable counts as unset", 5, "", "/dev/ttyS4"},
        NameCase{"COM0 is no port, whatever its variable says", 0, "/dev/ttyUSB0", ""},
        NameCase{"nor is COM256", 256, "/dev/ttyUSB0", ""},
        NameCase{"nor a negative number", -1, "/dev/ttyUSB0", ""}));

struct ComNameCase {
    const char* name;
    // Kept apart from the number because a name can have the COM form and still give no port: COM0
    // is true here with no number.
    bool looksLikeCom;
    std::optional<int> number;
};

void PrintTo(const ComNameCase& c, std::ostream* os) {
    *os << c.name;
}

class ComNameTest : public ::testing::TestWithParam<ComNameCase> {};

TEST_P(ComNameTest, TellsComNamesAndTheirNumbers) {
    const ComNameCase& c = GetParam();
    EXPECT_EQ(looksLikeComName(QString::fromLatin1(c.name)), c.looksLikeCom);
    EXPECT_EQ(comNumberOfName(QString::fromLatin1(c.name)), c.number);
}

// Case and one trailing colon don't matter. COM99999999999 is too large for a 32-bit int and must
// give no number, not a wrapped one; a sign spoils the number but not the COM form, and a path
// that merely ends in COM0 has no such form.
INSTANTIATE_TEST_SUITE_P(Names, ComNameTest,
                         ::testing::Values(ComNameCase{"COM1", true, 1},
                                           ComNameCase{"com255:", true, 255},
                                           ComNameCase{"COM0", true, std::nullopt},
                                           ComNameCase{"COM256", true, std::nullopt},
                                           ComNameCase{"COM-1", true, std::nullopt},
                                           ComNameCase{"COM+5:", true, std::nullopt},
                                           ComNameCase{"COM99999999999", true, std::nullopt},
                                           ComNameCase{"COM", false, std::nullopt},
                                           ComNameCase{"COMX", false, std::nullopt},
                                           ComNameCase{"./COM0", false, std::nullopt},
                                           ComNameCase{"/dev/ttyS0", false, std::nullopt}));

TEST(ComPort, ANumberOutOfRangeIsNoPortAndOpensNothing) {
    // The variable names a device that exists, so if the range were not tested first, the failure
    // would carry another text than the one expected below.
    ScopedEnvironment variable("KORVALEN_COM0", QByteArray("/dev/null"));
    ComPort port;
    port.setPortNumber(0);
    const auto failure = openFailure(port);
    EXPECT_THAT(failure, Optional(std::string("COM0 is not a port: the ports are COM1 to COM255")));
    // value_or keeps the comparison defined even if the open succeeds, when there is no failure
    // text to read.
    EXPECT_EQ(port.lastOpenError().toStdString(), failure.value_or(""));
    EXPECT_FALSE(port.isOpen());
}

TEST(PortNames, KnowsNetworkAddressesByTheirScheme) {
    EXPECT_TRUE(isRfc2217Address("rfc2217://host:2217"));
    EXPECT_TRUE(isRfc2217Address("RFC2217://host:2217"));
    EXPECT_FALSE(isRfc2217Address("/dev/ttyS0"));
    // One slash short of the scheme's "://", so the prefix alone is not enough.
    EXPECT_FALSE(isRfc2217Address("rfc2217:/host:2217"));
    EXPECT_FALSE(isRfc2217Address("telnet://host:23"));
}

TEST(ComPort, DeviceThatDoesNotExistFailsWithTheSystemsReason) {
    ScopedEnvironment variable("KORVALEN_COM7", QByteArray("/nonexistent"));
    ComPort port;
    port.setPortNumber(7);
    const auto failure = openFailure(port);
    // Stops the test here if the open succeeded, because the lines below dereference the failure.
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, HasSubstr("/nonexistent"));
    // The reason is taken from strerror, not spelled out, so the test follows the wording of the
    // system it runs on.
    EXPECT_THAT(*failure, HasSubstr(std::strerror(ENOENT)));
    EXPECT_EQ(port.lastOpenError().toStdString(), *failure);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.cts());
    EXPECT_FALSE(port.dsr());
    EXPECT_THROW(port.write("x"), SerialPortError);
}

TEST(ComPort, SuccessfulOpenClearsTheLastReason) {
    // Declared before the port, so the port is destroyed first and its peer outlives the
    // connection.
    ScriptedTelnetPeer peer;
    ComPort port;
    port.setPortName(QStringLiteral("/nonexistent"));
    // The first open has to fail and leave a reason behind; without one, the empty text expected
    // after the second open would prove nothing.
    ASSERT_TRUE(openFailure(port).has_value());
    ASSERT_FALSE(port.lastOpenError().isEmpty());
    port.setPortName(peer.address());
    ASSERT_EQ(openFailure(port), std::nullopt);
    EXPECT_TRUE(port.lastOpenError().isEmpty());
    EXPECT_TRUE(port.isOpen());
}

}  // namespace
