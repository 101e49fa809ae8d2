/*
 * Checks the one-line connection text in the data strip: which printer answered, that none did,
 * that the port did not open, or that the line was lost. Most window tests run recorded CASIO
 * drivers against an emulated printer, while two script a fake device in place. The device works
 * on its own thread, so a test changes something, waits until the device is idle or polls the
 * label, and only then compares. The table at the end calls the text functions directly, without a
 * window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "readout/ConnectionTexts.h"
#include "readout/FiscalMemoryRead.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ScriptedSerialPort.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/RecordedCasioDevices.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/MessageWindows.h"

using namespace korvalen;

namespace {

// LostText quotes this string word for word in its brackets, so a change here needs the same
// change there.
const QString LostReason =
    QStringLiteral("rfc2217://127.0.0.1:4000: The remote host closed the connection");
// Spelled out instead of built with lineLostText, so a changed sentence or advice makes the tests
// that compare with it fail.
const QString LostText = QStringLiteral(
    "Η σύνδεση με τη θύρα χάθηκε: ο διακομιστής της θύρας έκλεισε τη σύνδεση "
    "(rfc2217://127.0.0.1:4000: The remote host closed the connection). Ελέγξτε τον διακομιστή "
    "σειριακής θύρας και το δίκτυο και διαβάστε ξανά.");

// The window on an emulated printer; the strip beside "Data" and the read's messages.
class ConnectionStripTest : public WindowTest {
  protected:
    // Brings the window to its first finished connection. The device maker is set before the
    // selection runs, so already the first device talks to the emulated printer.
    void start(PrinterType type = PrinterType::CasioFp500) {
        newWindow();
        captureModalMessages();
        form_->setDeviceMaker(made_.maker());
        // The list's rows follow the order of PrinterType, since the enum's number is used as the
        // index; reordering either one would choose the wrong printer here.
        form_->controls().printerTypeList->setCurrentIndex(int(type));
        selectAndWait(*form_);
    }
    // form_ comes from the base class, whose members are destroyed after printer_ and made_, so
    // the window cannot be left to the destructors.
    void TearDown() override {
        form_.reset();  // the devices and their ports go before the emulated printer
        WindowTest::TearDown();
    }
    // A key press counts as the user's choice: QComboBox emits activated for it, which
    // setCurrentIndex does not. The assertion inside leaves only this helper, so after a timeout
    // the calling test goes on, already marked as failed.
    void pick(QComboBox* list, Qt::Key key) {
        QTest::keyClick(list, key);
        ASSERT_TRUE(waitDeviceIdle(*form_));
    }
    QString strip() const { return form_->controls().connectionLabel->text(); }

    EmulatedPrinter printer_{QStringLiteral("fp500-small")};
    RecordedCasioDevices made_;  // outlives the window
};

// Down on the port list goes from COM1: to COM2:, where the same printer answers, so the text
// stays the same. After that the printer is silenced and the type changed: the strip must drop the
// old serial number and name COM2:, the port now chosen.
TEST_F(ConnectionStripTest, NamesThePrinterThatAnsweredAfterEachConnection) {
    start();
    EXPECT_EQ(strip(), QStringLiteral("Casio FP500 / FP600 · Α/Μ CAS50012345 · τελευταίο Ζ 7"));
    // The geometry checks in SharesTheStripWithoutCrowdingIt measure the label against the strip's
    // width, which makes sense only while the strip is its direct parent.
    EXPECT_EQ(form_->controls().connectionLabel->parentWidget(), form_->controls().dataStrip);

    pick(form_->controls().portList, Qt::Key_Down);
    EXPECT_EQ(strip(), QStringLiteral("Casio FP500 / FP600 · Α/Μ CAS50012345 · τελευταίο Ζ 7"));

    EmulatorFaults silent;
    silent.silent = true;
    // The engine may be changed here because pick has waited for the device to be idle; the fault
    // meets the connection that the next pick starts.
    printer_.engine.setFaults(silent);
    pick(form_->controls().printerTypeList, Qt::Key_Down);
    EXPECT_EQ(strip(), printerSilentText(QStringLiteral("COM2:")));
}

// The strip says what the port's label and the read's message say: the port did not open.
TEST_F(ConnectionStripTest, APortThatDoesNotOpenIsSaidSoWithItsReason) {
    // One connection tries to open the port twice, so both attempts must fail; with 1 the second
    // attempt would succeed. The failures are set before start because the connection runs inside
    // it.
    printer_.failOpens = 2;
    printer_.failReason = QStringLiteral("Permission denied");
    start();
    EXPECT_EQ(form_->controls().portErrorLabel->toolTip(),
              portNotOpenedText(QStringLiteral("Permission denied")));
    // The label itself has room only for the cause in Greek, while its tooltip and the strip carry
    // the whole sentence with the raw reason.
    EXPECT_EQ(form_->controls().portErrorLabel->text(),
              QStringLiteral("COM PORT ERROR — δεν επιτρέπεται η πρόσβαση στη θύρα"));
    EXPECT_EQ(strip(), portNotOpenedText(QStringLiteral("Permission denied")));
}

// A device that tells its serial number and last Z only once a read has asked.
TEST(ConnectionStripReadTest, IsRefreshedAfterARead) {
    // Without the fixture the test makes and destroys the message windows itself. The inner block
    // ends the main window's life before destroyMessageWindows runs.
    createMessageWindows();
    {
        MainWindow form;
        auto made = std::make_shared<MadeDevices>();
        form.setDeviceMaker(fakeDeviceMaker(made, [](FakeDevice& device, const DeviceChoice&) {
            // The fake holds this serial number and last Z, but the Connection built below leaves
            // its printer unset, so the strip can learn them only through the read.
            device.status = {QByteArray("KRV10000700"), 12};
            device.onConnect = [] {
                Connection connection;
                connection.lineOpen = true;  // open, and nothing answered
                return connection;
            };
        }));
        // Answers at once, so that a message could not hold up the test waiting for a click.
        form.setMessageDialog([](const QString&, MessageKind) { return 1; });
        selectAndWait(form);
        EXPECT_EQ(form.controls().connectionLabel->text(),
                  printerSilentText(QStringLiteral("COM1:")));
        EXPECT_EQ(readAndWait(form), ReadResult::Done);
        EXPECT_EQ(form.controls().connectionLabel->text(),
                  QStringLiteral("Casio FP500 / FP600 · Α/Μ KRV10000700 · τελευταίο Ζ 12"));
    }
    destroyMessageWindows();
}

TEST_F(ConnectionStripTest, SharesTheStripWithoutCrowdingIt) {
    start();
    // A maximised window would not take the size given next, so it goes back to the normal state
    // first.
    form_->setWindowState(Qt::WindowNoState);
    form_->resize(813, 630);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    const ElidedLabel* label = form_->controls().connectionLabel;
    // The label may begin no further left than the progress bar's last pixel column, so the two do
    // not overlap by more than that column.
    EXPECT_GE(label->x(), form_->controls().readProgressBar->geometry().right());
    // QRect::right() is left + width - 1. In a strip W pixels wide the label's last column is W -
    // 5, which leaves the 4 columns W - 4 to W - 1 free.
    EXPECT_EQ(label->geometry().right(), form_->controls().dataStrip->width() - 5);
    EXPECT_EQ(label->shownText(), label->text()) << "it fits the designed width";

    // From 813 down to 500 pixels the text no longer fits. The layout follows the resize through
    // the event loop, so events are processed before the label is read.
    form_->resize(500, 630);
    QCoreApplication::processEvents();
    // U+2026 is the single ellipsis character, not three dots. text() keeps the full sentence, and
    // the tooltip offers it to the user.
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
    EXPECT_EQ(label->toolTip(), label->text());
}

TEST_F(ConnectionStripTest, ALineLostInTheMiddleOfAReadGivesTheGreekSentenceAndTheReason) {
    start();
    // Set after start, so the connection has already succeeded and the write that fails belongs to
    // the read.
    printer_.lastPort()->failNextWrite(LostReason);
    EXPECT_EQ(readAndWait(*form_), ReadResult::CommunicationProblem);
    // Comparing the whole vector also fails if the same loss is reported a second time.
    EXPECT_EQ(shown_, (std::vector<ShownMessage>{{LostText, MessageKind::Error}}));
    EXPECT_EQ(strip(), LostText);
}

TEST_F(ConnectionStripTest, ALineLostWhileNobodyReadsShowsInTheStrip) {
    start();
    // As the port says so on the device's thread, where it lives.
    ScriptedSerialPort* port = printer_.lastPort();
    // The port lives on another thread, so invokeMethod queues the call there and returns at once.
    // The strip changes some time later, which is why the next line polls instead of comparing
    // directly.
    QMetaObject::invokeMethod(port, [port] { emit port->lineLost(LostReason); });
    QTRY_COMPARE_WITH_TIMEOUT(strip(), LostText, DeviceWaitMs);

    pick(form_->controls().portList, Qt::Key_Down);  // a new connection
    EXPECT_EQ(strip(), QStringLiteral("Casio FP500 / FP600 · Α/Μ CAS50012345 · τελευταίο Ζ 7"));
}

// A device whose port goes away while it reads the Z records: it ends in the line's loss, as the
// CASIO device names a silence after its line went away.
TEST(LostLineReadTest, ASilentEndAfterALostLineSaysTheLineWasLost) {
    createMessageWindows();
    // Declared outside the block because the dialog callback writes to it by reference and it is
    // checked after the window has gone.
    std::vector<ShownMessage> shown;
    {
        MainWindow form;
        auto made = std::make_shared<MadeDevices>();
        form.setDeviceMaker(fakeDeviceMaker(made, [](FakeDevice& device, const DeviceChoice&) {
            device.onReadZRecords = [&device](std::int32_t, std::int32_t) {
                const QString reason =
                    QStringLiteral("/dev/ttyUSB0: the device can no longer be read");
                // The loss is told first, and the read then fails with the same reason. The window
                // hears of it twice but must show one message.
                device.loseLine(reason);
                return DeviceResult<FakeDevice::ZRecords>(
                    failureOf(DeviceFailure::Kind::LineLost, reason));
            };
        }));
        form.setMessageDialog([&shown](const QString& text, MessageKind kind) {
            shown.push_back({text, kind});
            return 1;
        });
        selectAndWait(form);
        EXPECT_EQ(readAndWait(form), ReadResult::CommunicationProblem);
        EXPECT_EQ(form.controls().connectionLabel->text(),
                  lineLostText(QStringLiteral("/dev/ttyUSB0: the device can no longer be read")));
    }
    destroyMessageWindows();
    // An assertion rather than an expectation, because shown[0] does not exist when no message
    // came.
    ASSERT_EQ(shown.size(), 1u);
    // The advice follows the reason: a device that can no longer be read leads to the adapter and
    // the cable, while the closed remote connection in LostText leads to the port server and the
    // network.
    EXPECT_EQ(shown[0].text, QStringLiteral("Η σύνδεση με τη θύρα χάθηκε: η συσκευή αποσυνδέθηκε "
                                            "(/dev/ttyUSB0: the device can no longer be read). "
                                            "Συνδέστε ξανά τον μετατροπέα USB ή το καλώδιο και "
                                            "διαβάστε ξανά."));
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
}

// text is the result of a text function, already computed when the cases are registered, before a
// test body runs.
struct TextCase {
    QString text;
    QString expected;
};

class ReasonTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReasonTextTest, GreekSentenceFirstTheReasonInBrackets) {
    EXPECT_EQ(GetParam().text, GetParam().expected);
}

// A reason that is not recognised, such as "gone away", only goes into the brackets. An empty one
// leaves the brackets out, and a single blank counts as empty. "Permission denied" is recognised
// behind a device path too, and adds the Greek cause and the advice about the group.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReasonTextTest,
    ::testing::Values(TextCase{lineLostText(QStringLiteral("ttyUSB0: gone away")),
                               QStringLiteral("Η σύνδεση με τη θύρα χάθηκε (ttyUSB0: gone away)")},
                      TextCase{lineLostText({}), QStringLiteral("Η σύνδεση με τη θύρα χάθηκε")},
                      TextCase{portNotOpenedText(QStringLiteral("/dev/ttyS0: Permission denied")),
                               QStringLiteral("Η θύρα δεν άνοιξε: δεν επιτρέπεται η πρόσβαση στη "
                                              "θύρα (/dev/ttyS0: Permission denied). Ο χρήστης "
                                              "πρέπει να ανήκει στην ομάδα dialout: δώστε την "
                                              "εντολή sudo usermod -aG dialout $USER και "
                                              "συνδεθείτε ξανά στο σύστημα.")},
                      TextCase{portNotOpenedText(QStringLiteral(" ")),
                               QStringLiteral("Η θύρα δεν άνοιξε")},
                      TextCase{printerAnsweredText(PrinterType::CasioFp700, "KRV10000700", 400),
                               QStringLiteral("Casio FP700 · Α/Μ KRV10000700 · τελευταίο Ζ 400")},
                      TextCase{printerSilentText(QStringLiteral("COM1:")),
                               QStringLiteral("Ο Φ/Μ δεν απάντησε στη θύρα COM1: — ελέγξτε ότι "
                                              "είναι αναμμένος, το καλώδιο στη θύρα ΘΑΦΜ και τις "
                                              "λίστες «Θύρα επικοινωνίας» και «Τύπος Φ/Μ»")},
                      TextCase{printerTypeSwitchedText(PrinterType::CasioFp700),
                               QStringLiteral("Βρέθηκε Casio FP700· ο τύπος Φ/Μ άλλαξε")}));

}  // namespace
