/*
 * Checks how the port list's entries, the port chosen at start and the targets of the COM numbers
 * are worked out, without a window. portEntries() merges the reported devices, the chosen device
 * and the COM targets into one ordered list, which shown() flattens to strings for comparison.
 * startPortName() picks one name from mapped, remembered and first existing port. These two are
 * fed made-up tables, while comTargets() is checked against real environment variables, which its
 * test must clear again.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "ui/PortEntries.h"

using namespace korvalen;

namespace {

using Kind = PortEntry::Kind;

// COM1 to COM4 as a Linux PC with two built-in ports has them, COM3 set to a network port.
const std::vector<ComTarget> Coms{
    {1, "/dev/ttyS0", false, false},
    {2, "/dev/ttyS1", false, false},
    {3, "rfc2217://192.168.1.20:4001", true, false},
    {4, "/dev/ttyS3", false, true},
};

// The fields are name, location, maker and description. The first three devices have a maker or a
// description and are listed as adapters; the last two have neither and are listed as plain ports.
const SerialDeviceInfo Ftdi{"ttyUSB0", "/dev/ttyUSB0", "FTDI", "FT232R USB UART"};
const SerialDeviceInfo Ch340{"ttyUSB1", "/dev/ttyUSB1", "1a86", "USB2.0-Serial"};
const SerialDeviceInfo Acm{"ttyACM0", "/dev/ttyACM0", "", "USB serial"};
const SerialDeviceInfo BuiltIn{"ttyS0", "/dev/ttyS0", "", ""};
const SerialDeviceInfo Board{"ttyAMA0", "/dev/ttyAMA0", "", ""};

// An entry as "kind|name|text", marks after: what a reader of the list needs from each line.
QString shown(const PortEntry& entry) {
    // The kind's number is the index into this list, so the words must keep the order of the enum,
    // and a new kind needs its word at the same place.
    static const QStringList kinds{"adapter", "port", "separator", "com"};
    QString line = QStringLiteral("%1|%2|%3").arg(kinds[int(entry.kind)], entry.name, entry.text);
    // An entry without marks ends after its text, so a mark set by mistake fails the comparison
    // just as one left out does.
    if (entry.gone) line += QStringLiteral("|gone");
    if (entry.missing) line += QStringLiteral("|missing");
    return line;
}

struct EntriesCase {
    const char* what;
    std::vector<SerialDeviceInfo> reported;
    // Empty when no reported device is the choice. A device given here but absent from reported is
    // expected to stay in the list as gone.
    std::optional<SerialDeviceInfo> chosenDevice;
    QStringList expected;  // every entry shown, in order
};

class PortEntriesCases : public ::testing::TestWithParam<EntriesCase> {};

// What Coms gives whatever devices are reported. COM1 and COM2 are not mapped and show their
// number alone; COM3 is mapped and shows its target; COM4 is not mapped either but shows its path
// because nothing is there.
const QStringList ComEntries{
    "com|COM1:|COM1:",
    "com|COM2:|COM2:",
    "com|COM3:|COM3: (rfc2217://192.168.1.20:4001)",
    "com|COM4:|COM4: (δεν υπάρχει: /dev/ttyS3)|missing",
};

// The first list is taken by value, so appending to it leaves the caller's list and ComEntries
// unchanged.
QStringList then(QStringList first, const QStringList& rest) {
    return first << rest;
}

TEST_P(PortEntriesCases, ListsThePortsThatExistAboveTheComNumbers) {
    const EntriesCase& c = GetParam();
    QStringList entries;
    // The list is compared as a whole, so a wrong order or an extra entry fails as well as a wrong
    // text.
    for (const PortEntry& entry : portEntries(c.reported, c.chosenDevice, Coms))
        entries << shown(entry);
    EXPECT_EQ(entries, c.expected) << c.what;
}

// A COM number is attached by location: ttyS0 at /dev/ttyS0 matches COM1 and gets (COM1:), while
// ttyAMA0 matches none. The chosen device is matched by name, so ttyUSB0 found on another path is
// still the choice and not gone. The maker is compared without regard to case: Prolific and
// prolific give one word.
INSTANTIATE_TEST_SUITE_P(
    Table, PortEntriesCases,
    ::testing::Values(
        EntriesCase{"no device: the COM numbers alone, with no separator", {}, {}, ComEntries},
        EntriesCase{"a USB adapter, named with its maker and description",
                    {Ftdi},
                    {},
                    then({"adapter|ttyUSB0|ttyUSB0 — FTDI FT232R USB UART", "separator||"},
                         ComEntries)},
        EntriesCase{"a built-in port, with the COM number that leads to it",
                    {BuiltIn},
                    {},
                    then({"port|ttyS0|ttyS0 (COM1:)", "separator||"}, ComEntries)},
        EntriesCase{"adapters first, each by name, then the other ports, whatever the order "
                    "reported",
                    {BuiltIn, Ch340, Board, Ftdi, Acm},
                    {},
                    then({"adapter|ttyACM0|ttyACM0 — USB serial",
                          "adapter|ttyUSB0|ttyUSB0 — FTDI FT232R USB UART",
                          "adapter|ttyUSB1|ttyUSB1 — 1a86 USB2.0-Serial", "port|ttyAMA0|ttyAMA0",
                          "port|ttyS0|ttyS0 (COM1:)", "separator||"},
                         ComEntries)},
        EntriesCase{"a maker that the description repeats is said once",
                    {{"ttyUSB2", "/dev/ttyUSB2", "Prolific", "prolific"}},
                    {},
                    then({"adapter|ttyUSB2|ttyUSB2 — Prolific", "separator||"}, ComEntries)},
        EntriesCase{"a chosen adapter that disappears stays in its place, marked",
                    {Ch340, BuiltIn},
                    Ftdi,
                    then({"adapter|ttyUSB0|ttyUSB0 (αποσυνδέθηκε)|gone",
                          "adapter|ttyUSB1|ttyUSB1 — 1a86 USB2.0-Serial",
                          "port|ttyS0|ttyS0 (COM1:)", "separator||"},
                         ComEntries)},
        EntriesCase{"a chosen device that is still there is shown as the system reports it now",
                    {{"ttyUSB0", "/dev/serial/by-path/usb-0", "FTDI", "FT232R USB UART"}},
                    Ftdi,
                    then({"adapter|ttyUSB0|ttyUSB0 — FTDI FT232R USB UART", "separator||"},
                         ComEntries)},
        EntriesCase{"the only device, chosen and gone: the separator stays under it",
                    {},
                    BuiltIn,
                    then({"port|ttyS0|ttyS0 (αποσυνδέθηκε)|gone", "separator||"}, ComEntries)},
        EntriesCase{"a device the system reports with no name is left out", {{"", "/dev/x", "", ""}},
                    {}, ComEntries}),
    [](const ::testing::TestParamInfo<EntriesCase>& info) {
        // Test names may hold just letters, digits and underscores, so the index names the case
        // and its sentence is printed when it fails.
        return "Case" + std::to_string(info.index);
    });

// A COM number tells where it leads when the user set it, and says so when nothing is there;
// a network port is never called missing, for only connecting tells.
TEST(PortEntriesTest, AComNumberSaysWhereItLeadsAndWhenItsDeviceIsMissing) {
    // The two flags, mapped and missing, are crossed here. COM1 shows its path for being missing,
    // COM7 for being mapped, COM8 for both. COM7 shares its location with the adapter, so the
    // adapter's line ends in (COM7:).
    const std::vector<ComTarget> coms{
        {1, "/dev/ttyS0", false, true},
        {7, "/dev/ttyUSB0", true, false},
        {8, "/dev/ttyUSB5", true, true},
        {9, "rfc2217://localhost:7000", true, false},
    };
    QStringList entries;
    for (const PortEntry& entry : portEntries({Ftdi}, {}, coms)) entries << shown(entry);
    EXPECT_EQ(entries, (QStringList{"adapter|ttyUSB0|ttyUSB0 — FTDI FT232R USB UART (COM7:)",
                                    "separator||",
                                    "com|COM1:|COM1: (δεν υπάρχει: /dev/ttyS0)|missing",
                                    "com|COM7:|COM7: (/dev/ttyUSB0)",
                                    "com|COM8:|COM8: (δεν υπάρχει: /dev/ttyUSB5)|missing",
                                    "com|COM9:|COM9: (rfc2217://localhost:7000)"}));
}

struct StartCase {
    const char* what;
    std::vector<ComTarget> coms;
    const char* remembered;
    const char* expected;
};

class StartPortCases : public ::testing::TestWithParam<StartCase> {};

// A COM the user mapped is where the user said the printer is: it goes before the remembered
// port and before the first port that exists.
TEST_P(StartPortCases, MappedThenRememberedThenFirst) {
    const StartCase& c = GetParam();
    // The first existing port is ttyS0 in all cases, so that result shows that neither a mapping
    // nor a remembered port applied.
    EXPECT_EQ(startPortName(c.coms, QString::fromUtf8(c.remembered), QStringLiteral("ttyS0")),
              QString::fromUtf8(c.expected))
        << c.what;
}

const std::vector<ComTarget> Unmapped{{1, "/dev/ttyS0", false, false}, {2, "/dev/ttyS1", false, false}};
// COM1 comes first but is not mapped, so it is passed over and COM3 wins over COM5.
const std::vector<ComTarget> Mapped3And5{{1, "/dev/ttyS0", false, false},
                                         {3, "rfc2217://127.0.0.1:4000", true, false},
                                         {5, "/dev/ttyUSB5", true, true}};

// A mapping decides even when its device is missing: COM5 is chosen though nothing is at its path,
// so the user's setting is not silently replaced by another port.
INSTANTIATE_TEST_SUITE_P(
    FirstStart, StartPortCases,
    ::testing::Values(StartCase{"nothing mapped or remembered", Unmapped, "", "ttyS0"},
                      StartCase{"remembered", Unmapped, "ttyUSB0", "ttyUSB0"},
                      StartCase{"mapped, the lowest", Mapped3And5, "", "COM3:"},
                      StartCase{"mapped before remembered", Mapped3And5, "ttyUSB0", "COM3:"},
                      StartCase{"mapped to a missing device still", {{5, "/dev/ttyUSB5", true, true}},
                                "", "COM5:"}),
    [](const ::testing::TestParamInfo<StartCase>& info) {
        return "Case" + std::to_string(info.index);
    });

// Where the COM numbers lead is read from the serial layer's own mapping.
TEST(PortEntriesTest, TheComTargetsFollowTheMappingVariables) {
    // The variables are cleared right after the call and before the checks, because a failed
    // ASSERT returns at once and would leave them set for later tests.
    qputenv("KORVALEN_COM5", "/nonexistent/ttyKorvalen");
    qputenv("KORVALEN_COM6", "rfc2217://localhost:7000");
    const std::vector<ComTarget> targets = comTargets();
    qunsetenv("KORVALEN_COM5");
    qunsetenv("KORVALEN_COM6");
    // Guards the indexing below, where the target of COM n stands at n − 1: COM5 at 4 and COM6 at
    // 5.
    ASSERT_EQ(targets.size(), 255u);
    EXPECT_EQ(targets.front().number, 1);
    EXPECT_EQ(targets.back().number, 255);
    // A path is looked up, so one that does not exist is marked missing; the network target after
    // it is not, although nothing was connected.
    EXPECT_EQ(targets[4], (ComTarget{5, "/nonexistent/ttyKorvalen", true, true}));
    EXPECT_EQ(targets[5], (ComTarget{6, "rfc2217://localhost:7000", true, false}));
    EXPECT_FALSE(targets[0].mapped);
}

}  // namespace
