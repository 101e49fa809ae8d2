#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <ostream>
#include <vector>

#include "casio/CasioDriver.h"
#include "casio/RecordLayout.h"
#include "common/DateTime.h"
#include "tests/support/AnswerFrames.h"
#include "tests/support/Fp700Driver.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;

// Printer bytes in failure messages: printable ASCII as it stands, the rest as \xNN.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    static const char hex[] = "0123456789ABCDEF";
    *os << '"';
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
            *os << c;
        else
            *os << "\\x" << hex[b >> 4] << hex[b & 15];
    }
    *os << '"';
}

inline void PrintTo(const Sent& sent, std::ostream* os) {
    PrintTo(sent.cmd, os);
    *os << " + ";
    PrintTo(sent.data, os);
}

// A CASIO driver on a scripted port whose printer answers from a script, frame by frame.
template <class Driver>
class ScriptedDriver : public Driver {
    AnswerFrames printer_;

  public:
    ScriptedDriver(QObject* owner, DeviceMessages* messages, ScriptedSerialPort* port)
        : Driver(owner, messages, port), printer_(*port) {
        QObject::connect(this, &CasioDriver::readProgress,
                         [this](qint64, qint64 expected) { expectedSizes.push_back(expected); });
    }

    std::vector<Sent>& sent = printer_.sent;
    std::deque<Answer>& answers = printer_.answers;
    std::function<Answer(const QByteArray& cmd, const QByteArray& data)>& responder =
        printer_.responder;
    // The expected read size of every progress report of a block read.
    std::vector<qint64> expectedSizes;

    std::vector<QByteArray> commands() const { return printer_.commands(); }
};

using Fp500 = ScriptedDriver<CasioDriver>;
using Fp700 = ScriptedDriver<Fp700Driver>;

// A driver on a scripted port, the test clock and a fixed "now" (the two-digit years of the
// printer's stamps fall in 1974-2073).
template <class Driver>
class DriverHarness {
  public:
    DriverHarness() {
        setNowSource([] { return *encodeDateTime({2024, 6, 1, 12, 0, 0, 0}); });
        device = new Driver(nullptr, &messages, new ScriptedSerialPort);
        device->setClock(clock);
    }
    ~DriverHarness() {
        delete device;
        setNowSource({});
    }
    DriverHarness(const DriverHarness&) = delete;
    DriverHarness& operator=(const DriverHarness&) = delete;

    ManualTickSource clock;
    MessageCapture messages;
    Driver* device = nullptr;
};

// Answer texts laid out field by field.

inline QByteArray digits(int value, int width) {
    return zeroFilled(value, width);
}

// 40 signature bytes as the printer sends them: code page 1253 letters, `tag` at the end.
inline QByteArray signature40(char tag) {
    QByteArray s = "\xD5\xD0\xCF\xC3";  // ΥΠΟΓ
    s += QByteArray(35, tag);
    s += '|';
    return s;
}

struct ZFields {
    int zNo = 1;
    QByteArray yymmdd = "240305";
    QByteArray hhnn = "1430";
    QByteArray ds = signature40('a');
    QByteArray ds2 = signature40('b');  // FP-700 only
    int counter5 = 0;                   // FP-700 only
    int gpn = 12345678;
    int counter1 = 1, disconnections = 2, counter3 = 3, counter4 = 4;
    QByteArray oneHourFlag = "00";
};

inline QByteArray zBlock500(const ZFields& z) {
    return digits(z.zNo, 4) + z.yymmdd + z.hhnn + z.ds + "----" + digits(z.gpn, 8) +
           digits(z.counter1, 4) + digits(z.disconnections, 4) + digits(z.counter3, 4) +
           digits(z.counter4, 4) + z.oneHourFlag + "~~";
}

inline QByteArray zBlock700(const ZFields& z) {
    return digits(z.zNo, 4) + z.yymmdd + z.hhnn + z.ds + z.ds2 + digits(z.counter5, 4) +
           digits(z.gpn, 8) + digits(z.counter1, 4) + digits(z.disconnections, 4) +
           digits(z.counter3, 4) + digits(z.counter4, 4) + z.oneHourFlag + "~~";
}

// Status answer, as the printer sends it before the frame's checksum.
struct StatusFields {
    QByteArray fiscal = "0";
    int lastZ = 57;
    QByteArray slotDigits = "123";  // sign, Z, header
    QByteArray yymmdd = "240307";
    QByteArray hhnn = "1200";
    QByteArray oneHourFlag = "1";
    QByteArray dayMark = "000000";
};

inline QByteArray statusAnswerText(const StatusFields& s) {
    return s.fiscal + digits(s.lastZ, 4) + s.slotDigits + s.yymmdd + s.hhnn + s.oneHourFlag +
           s.dayMark + "0000";
}

// The slot digits of a status answer that seed the sign, Z and header slots: each slot starts one
// past its digit, so slot n comes from digit n - 1 (slot 1 from 0).
inline QByteArray seedingSlots(int sign, int z, int header) {
    return QByteArray::number(sign - 1) + QByteArray::number(z - 1) +
           QByteArray::number(header - 1);
}

// Where a connection leaves the driver before a test goes on: the printer told its serial number,
// answered one status read with `s` and then one more command (which raises the status flags the
// status calls for). What the connection sent and announced is forgotten.
template <class Driver>
void connectTo(Driver& device, MessageCapture& messages, const StatusFields& s = {}) {
    device.answers = {{true, "CAS12345678"}, {true, statusAnswerText(s)}, {true, ""}};
    EXPECT_TRUE(device.refreshStatus());
    EXPECT_TRUE(device.selectFunction(1));
    device.sent.clear();
    device.answers.clear();
    messages.clear();
}

// The header slot the driver would write next, as its header command tells it to a printer that
// does not answer (which leaves the slot where it is).
template <class Driver>
int headerSlotNow(Driver& device) {
    device.answers = {NoAnswer};
    device.writeHeaderLines({});
    return device.sent.back().cmd.mid(1).toInt();
}

// The sign slot a signing would use now, as it tells it to a printer that does not answer (which
// leaves the slot where it is; a "U" never steps back).
template <class Driver>
int signSlotNow(Driver& device, SignClosing closing = SignClosing::U) {
    device.answers = {NoAnswer};
    device.signDocument("PROBE", closing);
    return device.sent.back().cmd.mid(1).toInt();
}

// The Z slot a Z report would use after a status read answered with `statusText`, as its "Z" command
// tells it to a printer that answers nothing after that status.
template <class Driver>
int zSlotAfterStatus(Driver& device, const QByteArray& statusText) {
    device.answers = {{true, statusText}};
    device.issueZReport(ZReportGap::Issue);
    for (const Sent& sent : device.sent)
        if (sent.cmd.startsWith('Z')) return sent.cmd.mid(1).toInt();
    return -1;
}

// Whether the driver holds the printer's fiscal flag: it marks every later answer with the
// memory's reset.
template <class Driver>
bool fiscalFlagNow(Driver& device) {
    device.answers = {{true, ""}};
    EXPECT_TRUE(device.selectFunction(1));
    return device.state().statusFlags[StatusFlag::CmosReset];
}

// Whether the last Z record the driver holds is dated less than a day before the printer's
// clock `yymmdd` `hhnn`, as a printer sees it: a status read with that clock, then an answer whose
// evaluation raises the Z-report-due flag when the last Z record lies a day or more behind.
template <class Driver>
bool lastZRecordWithinADayOf(Driver& device, const QByteArray& yymmdd, const QByteArray& hhnn) {
    StatusFields status;
    status.lastZ = device.lastZ();
    status.yymmdd = yymmdd;
    status.hhnn = hhnn;
    device.answers = {{true, statusAnswerText(status)}, {true, ""}};
    EXPECT_TRUE(device.refreshStatus());
    EXPECT_TRUE(device.selectFunction(1));
    return !device.state().statusFlags[StatusFlag::ZReportDue];
}

// Answer to "T", "U" or "X": signature, stamp, day and total counts, one-hour flag, then the
// day count of "X0001" at 64-67.
struct SignatureFieldsText {
    QByteArray signature = signature40('s');
    QByteArray yymmdd = "240305";
    QByteArray hhnn = "0915";
    int day = 17;
    int total = 4321;
    QByteArray oneHourFlag = "1";
    QByteArray tail = "0017";
};

inline QByteArray signatureAnswerText(const SignatureFieldsText& s) {
    return s.signature + s.yymmdd + s.hhnn + digits(s.day, 4) + digits(s.total, 8) + s.oneHourFlag +
           s.tail;
}

inline DateTime at(int year, int month, int day, int hour, int minute) {
    return *encodeDateTime({year, month, day, hour, minute, 0, 0});
}

// Readable form of a date-time for comparisons.
inline QString stamp(DateTime value) {
    return formatDateTime(QStringLiteral("YYYY-MM-DD HH:NN:SS"), value);
}

inline const QString NumberError = QStringLiteral("Σφάλμα στη μετατροπή του αριθμού");
