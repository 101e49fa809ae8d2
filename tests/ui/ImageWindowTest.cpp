/*
 * Drives the main window through reading, opening, saving and comparing fiscal memory images, then
 * checks what reaches the grid, the labels, the messages and the audit report. ImageWindowTest
 * holds the shared steps: dialogs are replaced by functions that return a path, messages are
 * checked through shown_, and work on the device's thread is waited out before its results are
 * checked. HeldImageTest puts a gate in front of the replay so that a test can look at the window
 * in the middle of an opening, and StoppedImage leaves that gate shut and ends the opening from
 * the window. form_ must exist before any helper that uses it, so newWindow or startOnImage comes
 * first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

#include "casio/CasioReader.h"
#include "ui/CursorStack.h"
#include "image/FiscalMemoryImage.h"
#include "image/ImagePort.h"
#include "image/SigningKey.h"
#include "readout/EarlierFileLoad.h"
#include "readout/ImageReplay.h"
#include "readout/ZExport.h"
#include "tests/support/FakeFiscalMemoryDevice.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/WindowSettings.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"
#include "tests/support/KeepingError.h"
#include "tests/support/ManualTickSource.h"

using namespace korvalen;

// The window and the fiscal memory image: the image of its read kept and saved as the save
// dialog's third type, an image opened into the grid, the grid compared with an earlier file.
// The reads run the real CASIO drivers against the image's printer on an in-process port.

namespace {

// Read from the source tree at run time, while the export it is checked against comes from the
// program's Qt resources. The two describe the same read: opening this image must give a grid that
// exports to exactly those bytes.
const QString ImageFixture =
    QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/fp700-small.image");

// A file that does not open yields a marker text instead of empty bytes, so it cannot pass for a
// file that is merely empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray fixtureExport() {
    QFile file(QStringLiteral(":/emulator/fixtures/fp700-small.export"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no fixture>");
}

// Uses EXPECT because a function that returns a value cannot hold a fatal ASSERT. After a failed
// load the test is already marked failed and goes on with an empty image.
FiscalMemoryImage fixtureImage() {
    QString error;
    auto image = keepingError(loadImage(ImageFixture), error);
    EXPECT_TRUE(image) << qPrintable(error);
    return image.value_or(FiscalMemoryImage{});
}

// The frames and answers of an image, without their times.
std::vector<std::pair<QByteArray, QByteArray>> framesOf(const FiscalMemoryImage& image) {
    // Flattens the transactions into one list, so order and content of the exchanges count but
    // their grouping does not: two transactions of two exchanges give the same four pairs as one
    // transaction of four.
    std::vector<std::pair<QByteArray, QByteArray>> frames;
    for (const ImageTransaction& transaction : image.transactions)
        for (const ImageExchange& exchange : transaction.exchanges)
            frames.emplace_back(exchange.sent, exchange.answer);
    return frames;
}

class ImageWindowTest : public WindowTest {
  protected:
    // A window whose every port leads to the recorded printer, its waits on the test clock.
    void startOnImage() {
        newWindow();
        captureModalMessages();
        // The lambda takes its own copy of the image, because the window may make a device after
        // this function has returned. Each device made gets a new port built on that same
        // recording.
        const FiscalMemoryImage image = fixtureImage();
        form_->setDeviceMaker([this, image](const DeviceChoice& choice, DeviceMessages* messages) {
            auto reader = std::make_unique<CasioReader>(choice.type, choice.line, messages,
                                                        new ImagePort(image));
            reader->setClock(clock_);
            // The conversion is spelled out because the lambda's return type is deduced from it:
            // it has to be a pointer to the general device, not to CasioReader.
            return std::unique_ptr<FiscalMemoryDevice>(std::move(reader));
        });
        // The cast from enum to index holds only while the list shows the printers in the enum's
        // order. The device maker is already set here, so the selection that follows reaches the
        // recorded printer.
        form_->controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
        selectAndWait(*form_);
    }
    // «Άνοιγμα εικόνας…»; an image that opens is replayed on the device's thread.
    void openImageAndWait() {
        // The spy exists before the call, so a readEnded sent while openImage is still running is
        // counted too.
        QSignalSpy ended(form_.get(), &MainWindow::readEnded);
        form_->openImage();
        // QSignalSpy::wait looks for a new signal and ignores those already recorded. Waiting with
        // an idle device, or after the signal has come, would therefore run into the timeout and
        // fail. An ASSERT that fails in this helper leaves the helper, not the test that called
        // it.
        if (form_->deviceBusy() && ended.isEmpty()) {
            ASSERT_TRUE(ended.wait(DeviceWaitMs)) << "the replay did not end";
        }
        ASSERT_TRUE(waitDeviceIdle(*form_));
    }
    // «Σύγκριση με αρχείο…»; the earlier file is loaded on the device's thread.
    void compareAndWait() {
        form_->compareWithFile();
        ASSERT_TRUE(waitDeviceIdle(*form_));
    }
    // The answer stays in force until the next openWith and serves both openImage and
    // compareWithFile. A test that opens an image and then compares without another openWith
    // compares the grid with that same image.
    void openWith(const QString& path) {
        form_->setOpenDialog(
            [path](QWidget*, const QString&, const QString&, const QStringList&) { return path; });
    }
    // Compares the grid with an earlier file of these bytes, "earlier.log".
    void compareWith(const QByteArray& bytes) {
        const QString earlier = dir_.filePath("earlier.log");
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out what QFile still buffers; the comparison opens the file by its path
        // and must find all of it.
        file.close();
        openWith(earlier);
        compareAndWait();
    }
    // The grid's row of Z `z`, at its GPN cell.
    QModelIndex rowOfZ(int z) {
        // Searches the rows as the grid displays them, so the index can be asked for the colours
        // and tool tips a user would see. The first row with that number wins, and text that is
        // not a number counts as 0.
        ZTableDisplay* display = form_->controls().grid->display();
        for (int row = 0; row < display->rowCount(); ++row)
            if (display->index(row, ZColumn::Z).data(Qt::EditRole).toString().toInt() == z)
                return display->index(row, ZColumn::Gpn);
        // An invalid index, whose data() is an empty value; gpn.isValid() in a test tells this
        // case apart.
        return {};
    }

    // Settings of the test's own that name `keyFile` as the key that signs the images of reads.
    void signWith(const QString& keyFile) {
        // The settings live in the test's temporary directory, and the window gets a plain pointer
        // while the fixture keeps the object. Call this once the window exists and before the read
        // whose image is to be signed.
        settings_ = std::make_unique<WindowSettings>(dir_.filePath("korvalen.ini"));
        settings_->setSigningKey(keyFile);
        form_->setSettings(settings_.get());
    }

    QTemporaryDir dir_;
    // Null until signWith is called.
    std::unique_ptr<WindowSettings> settings_;
    ManualTickSource clock_;  // the device thread's alone
};

TEST_F(ImageWindowTest, KeepsTheImageOfItsReadAndSavesItAsTheThirdFileType) {
    startOnImage();
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    // GoogleTest evaluates the streamed text only when the assertion fails. That is what allows
    // front() here: it runs only when shown_ has a first message.
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    ASSERT_TRUE(form_->lastImage().has_value());
    // The same frames in the same order as the recorded read, answered the same.
    EXPECT_EQ(framesOf(*form_->lastImage()), framesOf(fixtureImage()));
    EXPECT_EQ(form_->lastImage()->header.serialNumber, QByteArray("CAS70054321"));
    EXPECT_EQ(form_->lastImage()->header.printerType, QByteArray("fp700"));

    const QString path = dir_.filePath("read.image");
    // The replaced dialog ignores the proposal and hands back a path alone, so nothing but that
    // path tells the window that an image is wanted.
    form_->setSaveDialog([path](QWidget*, const QString&, const SaveProposal&) { return path; });
    form_->saveToFile();
    QString error;
    const auto saved = keepingError(loadImage(path), error);
    ASSERT_TRUE(saved) << qPrintable(error);
    // The images are compared whole this time, not through framesOf, so a difference outside the
    // frames counts as well.
    EXPECT_EQ(*saved, *form_->lastImage());
}

TEST_F(ImageWindowTest, SignsTheImageOfItsReadWithTheKeyItsSettingsName) {
    const QString keyFile = dir_.filePath("shop.key");
    QString error;
    // The fingerprint returned when the key pair is written is the reference for three later
    // checks: the image in memory, the report, and the image loaded back from disk.
    const auto fingerprint = keepingError(writeNewKeyPair(keyFile), error);
    ASSERT_TRUE(fingerprint) << qPrintable(error);
    startOnImage();
    signWith(keyFile);
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    ASSERT_TRUE(form_->lastImage().has_value());
    EXPECT_EQ(form_->lastImage()->signerFingerprint(), *fingerprint);
    EXPECT_EQ(form_->auditReport().imageSigner, *fingerprint);
    EXPECT_EQ(form_->auditReport().imageSha256, form_->lastImage()->sha256());

    const QString path = dir_.filePath("read.image");
    form_->setSaveDialog([path](QWidget*, const QString&, const SaveProposal&) { return path; });
    form_->saveToFile();
    const auto saved = keepingError(loadImage(path), error);
    ASSERT_TRUE(saved) << qPrintable(error);
    EXPECT_EQ(saved->signerFingerprint(), *fingerprint);
}

TEST_F(ImageWindowTest, AKeyThatCannotBeUsedIsSaidAndTheImageStaysUnsigned) {
    startOnImage();
    // Nothing creates none.key. The read must still end as Done and keep its image; the missing
    // key costs the signature and one warning, which carries the reason after the Greek sentence.
    signWith(dir_.filePath("none.key"));
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.startsWith("Η εικόνα της ανάγνωσης δεν υπογράφηκε."));
    EXPECT_TRUE(shown_[0].text.contains("does not exist")) << qPrintable(shown_[0].text);
    EXPECT_EQ(shown_[0].kind, MessageKind::Warning);
    ASSERT_TRUE(form_->lastImage().has_value());
    EXPECT_FALSE(form_->lastImage()->signature);
    EXPECT_TRUE(form_->auditReport().imageSigner.isEmpty());
}

TEST_F(ImageWindowTest, AnOpenedSignedImageNamesItsSignerInTheReport) {
    QString error;
    const auto key = keepingError(SigningKey::generate(), error);
    ASSERT_TRUE(key) << qPrintable(error);
    FiscalMemoryImage image = fixtureImage();
    // Signing comes before toJson, so that the signature is in the written file. The key is never
    // given to the window's settings, which leaves the file as the source of the signer named in
    // the report.
    ASSERT_TRUE(image.sign(*key));
    const QString path = dir_.filePath("signed.image");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image.toJson());
    file.close();
    newWindow();
    captureModalMessages();
    openWith(path);
    openImageAndWait();
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    EXPECT_EQ(form_->auditReport().imageSigner, keyFingerprint(key->publicKey()));
}

TEST_F(ImageWindowTest, SavingAnImageBeforeAnyReadSaysThereIsNone) {
    startOnImage();
    form_->table().insert(ZRow{});  // rows typed by hand: saving is open, an image there is none
    const QString path = dir_.filePath("read.image");
    form_->setSaveDialog([path](QWidget*, const QString&, const SaveProposal&) { return path; });
    form_->saveToFile();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.contains("Δεν υπάρχει εικόνα φορολογικής μνήμης"));
    // The refusal must come before the file is created: not even an empty one may be left at the
    // chosen path.
    EXPECT_FALSE(QFile::exists(path));
}

// No device maker is set here, unlike in startOnImage: the rows come from replaying the opened
// file. The exported bytes are compared whole, so one wrong digit in any row fails the test.
TEST_F(ImageWindowTest, OpensAnImageIntoTheGridAndNamesItsPrinter) {
    newWindow();
    captureModalMessages();
    EXPECT_EQ(form_->controls().openImageAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(form_->controls().openImageButton->text(), QStringLiteral("Άνοιγμα εικόνας…"));
    openWith(ImageFixture);
    openImageAndWait();
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    EXPECT_EQ(exportZTable(form_->table()), fixtureExport());
    EXPECT_FALSE(form_->controls().grid->isColumnHidden(ZColumn::Ds2));
    EXPECT_EQ(form_->controls().connectionLabel->text(), imageOpenedText(fixtureImage()));
    EXPECT_TRUE(form_->controls().connectionLabel->text().contains("CAS70054321"));
    EXPECT_TRUE(form_->lastImage().has_value());
    // The report of the opened image: the business from its latest header block, the offset
    // of the read it recorded, nothing changed by hand.
    const AuditReport report = form_->auditReport();
    ASSERT_FALSE(report.businessLines.isEmpty());
    EXPECT_EQ(report.businessLines.front(), QStringLiteral("ΦΑΡΜΑΚΕΙΟ ΚΩΝΣΤΑΝΤΙΝΟΥ"));
    EXPECT_EQ(report.readUtcOffset, 0) << "the fixture's read ended at 16:48:14.902Z";
    EXPECT_EQ(report.handEdits.count(), 0);
}

TEST_F(ImageWindowTest, ADamagedImageIsRefusedAndTheGridKeepsItsRows) {
    newWindow();
    captureModalMessages();
    openWith(ImageFixture);
    openImageAndWait();
    ASSERT_EQ(form_->table().rowCount(), 5);
    QByteArray bytes = fileBytes(ImageFixture);
    // Changes one digit and leaves the stored SHA-256 as it was, so the content no longer matches
    // it. Had the searched text not been in the fixture, the copy would open without a message and
    // the count of one message below would fail.
    bytes.replace("\"lastZ\": 5", "\"lastZ\": 4");
    const QString damaged = dir_.filePath("damaged.image");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    openWith(damaged);
    openImageAndWait();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.contains("SHA-256 does not match")) << qPrintable(shown_[0].text);
    EXPECT_EQ(shown_[0].kind, MessageKind::Error);
    EXPECT_EQ(form_->table().rowCount(), 5);
}

TEST_F(ImageWindowTest, MarksTheCellsThatDifferFromAnEarlierFileWithBothValues) {
    newWindow();
    captureModalMessages();
    openWith(ImageFixture);
    openImageAndWait();
    // Element n holds Z n + 1, so lines[2] is Z 3. Splitting at the line feed alone leaves any
    // carriage return on its line, and join gives the original endings back.
    QList<QByteArray> lines = fixtureExport().split('\n');
    // In a line the Z number takes 4 characters from offset 11 and the GPN 8 characters from
    // offset 16. The replacements have the same widths, so the fields after them stay in place.
    lines[2].replace(16, 8, "00000999");  // Z 3's GPN
    lines.insert(lines.size() - 1, lines[4]);
    // Finds the copy just inserted: with n elements it went in at n - 1, the list then has n + 1,
    // and (n + 1) - 2 is n - 1 again.
    lines[lines.size() - 2].replace(11, 4, "0009");  // a Z 9 that is gone now
    compareWith(lines.join('\n'));
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);

    ZTableDisplay* display = form_->controls().grid->display();
    // Two differences but one mark: Z 9 has no row in the grid that could be coloured, so it
    // appears only in the label's count of missing ones.
    EXPECT_EQ(display->comparisonMarkCount(), 1);
    const QModelIndex gpn = rowOfZ(3);
    ASSERT_TRUE(gpn.isValid());
    // The cell itself, not its row; its column by the grid's caption, the earlier value first.
    EXPECT_EQ(gpn.data(Qt::BackgroundRole).value<QColor>(), ZTableDisplay::comparisonMarkColour());
    EXPECT_EQ(gpn.data(Qt::ToolTipRole).toString(),
              QStringLiteral("Γεν. ΔΦΣΣ.: 00000999 → 00000301"));
    for (const int column : {int(ZColumn::ZDate), int(ZColumn::Z), int(ZColumn::Ds)})
        EXPECT_NE(gpn.siblingAtColumn(column).data(Qt::BackgroundRole).value<QColor>(),
                  ZTableDisplay::comparisonMarkColour())
            << column;
    EXPECT_NE(rowOfZ(2).data(Qt::BackgroundRole).value<QColor>(),
              ZTableDisplay::comparisonMarkColour());
    EXPECT_TRUE(form_->controls().integrityLabel->text().contains("σύγκριση: 1 διαφέρει, 1 λείπει"))
        << qPrintable(form_->controls().integrityLabel->text());
}

TEST_F(ImageWindowTest, MarksTheRowsTheEarlierFileLacksInsideItsRange) {
    newWindow();
    captureModalMessages();
    openWith(ImageFixture);
    openImageAndWait();
    QList<QByteArray> lines = fixtureExport().split('\n');
    // The higher index goes first. Removing element 1 first would move Z 4 to index 2, and the
    // second call would take it instead of Z 3. Z 1, Z 4 and Z 5 remain, which puts the two gaps
    // inside the file's range.
    lines.removeAt(2);  // Z 3
    lines.removeAt(1);  // Z 2
    compareWith(lines.join('\n'));
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);

    for (const int z : {2, 3}) {
        const QModelIndex row = rowOfZ(z);
        // A row the file lacks is marked in cells across the row, with a tool tip that has no pair
        // of values, unlike the single marked cell of a value that differs.
        for (const int column : {int(ZColumn::ZDate), int(ZColumn::Ds)}) {
            EXPECT_EQ(row.siblingAtColumn(column).data(Qt::BackgroundRole).value<QColor>(),
                      ZTableDisplay::comparisonMarkColour())
                << z;
            EXPECT_EQ(row.siblingAtColumn(column).data(Qt::ToolTipRole).toString(),
                      QStringLiteral("Λείπει από το προηγούμενο αρχείο"));
        }
    }
    EXPECT_TRUE(form_->controls().integrityLabel->text().contains(
        "σύγκριση: 0 διαφέρουν, 0 λείπουν, 2 λείπουν από το αρχείο"))
        << qPrintable(form_->controls().integrityLabel->text());
    // The printed report carries the comparison too.
    const AuditReport report = form_->auditReport();
    ASSERT_TRUE(report.comparison);
    EXPECT_EQ(report.comparison->differences.size(), 2u);
    EXPECT_EQ(report.comparison->fileName, QStringLiteral("earlier.log"));
}

TEST_F(ImageWindowTest, AnImageOfAnotherPrinterIsRefusedNamingBoth) {
    newWindow();
    captureModalMessages();
    openWith(ImageFixture);
    openImageAndWait();
    openWith(QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/fp500-small.image"));
    compareAndWait();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].kind, MessageKind::Error);
    EXPECT_TRUE(shown_[0].text.contains(
        "Η εικόνα σύγκρισης είναι άλλου εκτυπωτή: Casio FP500 / FP600 με αριθμό μητρώου "
        "CAS50012345, όχι Casio FP700 με αριθμό μητρώου CAS70054321."))
        << qPrintable(shown_[0].text);
    // A refused comparison leaves no trace: no marked cell, and no comparison text in the label.
    EXPECT_EQ(form_->controls().grid->display()->comparisonMarkCount(), 0);
    EXPECT_FALSE(form_->controls().integrityLabel->text().contains("σύγκριση"));
}

TEST_F(ImageWindowTest, AComparisonWithAnImageEndsWhenTheGridGetsAnotherPrintersRows) {
    newWindow();
    captureModalMessages();
    openWith(ImageFixture);
    openImageAndWait();
    compareAndWait();  // the image itself
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    // This check shows that a comparison was in force; without it the absence checked after the
    // second opening would prove nothing.
    ASSERT_TRUE(form_->controls().integrityLabel->text().contains("σύγκριση: 0 διαφέρουν"));
    openWith(QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/fp500-small.image"));
    openImageAndWait();
    EXPECT_FALSE(form_->controls().integrityLabel->text().contains("σύγκριση"))
        << qPrintable(form_->controls().integrityLabel->text());
    EXPECT_FALSE(form_->auditReport().comparison);
}

TEST(ComparisonText, AgreesInNumber) {
    // The four numbers are, in order: values that differ, rows missing now, rows missing from the
    // file, and lines of the file that are double or out of order. The first two are written even
    // when 0, which takes the plural; the last two are left out at 0.
    EXPECT_EQ(comparisonText({1, 1, 0, 0}), QStringLiteral("σύγκριση: 1 διαφέρει, 1 λείπει"));
    EXPECT_EQ(comparisonText({3, 0, 1, 2}),
              QStringLiteral("σύγκριση: 3 διαφέρουν, 0 λείπουν, 1 λείπει από το αρχείο, 2 διπλές "
                             "ή εκτός σειράς στο αρχείο"));
}

TEST_F(ImageWindowTest, AnEarlierFileWithShortLinesIsRefusedWithItsReason) {
    newWindow();
    captureModalMessages();
    const QString earlier = dir_.filePath("earlier.log");
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The line stops after its 15th character, right behind the Z number, so there is no GPN to
    // read.
    file.write("2306052210 0001\r\n");
    file.close();
    openWith(earlier);
    compareAndWait();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.contains("line 1 is too short")) << qPrintable(shown_[0].text);
    EXPECT_EQ(form_->controls().grid->display()->comparisonMarkCount(), 0);
}

// ---- An image opens, and an earlier file loads, on the device's thread: held there at a gate
// the test opens, or until the window stops them.

class HeldImageTest : public ImageWindowTest {
  protected:
    void SetUp() override {
        ImageWindowTest::SetUp();
        newWindow();
        captureModalMessages();
        // Set before any opening, so each image opened in these tests passes the gate first. Once
        // the gate opens, the real replay runs and gives the real rows.
        form_->session().setImageReplayer([this](const FiscalMemoryImage& image,
                                                 DeviceMessages* messages,
                                                 const StopRequest* stop) {
            // pass comes back false when the stop request ends the wait. The report then carries
            // Stopped and no replay takes place, which is how the tests tell a stopped opening
            // from a finished one.
            if (!gate_.pass(stop)) {
                stopped_ = true;
                ReplayReport report;
                report.result = ReadResult::Stopped;
                return report;
            }
            return replayImageRead(image, messages, stop);
        });
        form_->show();
        // The tests click, press keys and close the window, so it has to be really on screen
        // before they begin.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        openWith(ImageFixture);
    }
    QString strip() const { return form_->controls().connectionLabel->text(); }
    // Opens the fixture and waits until its replay is held.
    void startHeldOpening() {
        form_->openImage();
        // Runs the event loop while it waits. Once entered() is true the replay stands at the
        // gate, and the window can be checked without a race.
        QTRY_VERIFY_WITH_TIMEOUT(gate_.entered(), DeviceWaitMs);
    }

    Gate gate_;
    // Atomic because the replayer sets it on the device's thread and the test reads it on its own.
    std::atomic<bool> stopped_ = false;
};

TEST_F(HeldImageTest, AnImageThatOpensSaysSoOffersTheStopAndHoldsTheOtherActions) {
    startHeldOpening();
    EXPECT_EQ(strip(), QStringLiteral("Άνοιγμα εικόνας…"));
    // During an opening the read button serves as the stop button, which is why it stays enabled
    // while the other two are not.
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Διακοπή"));
    EXPECT_TRUE(form_->controls().readButton->isEnabled());
    EXPECT_FALSE(form_->controls().openImageButton->isEnabled());
    EXPECT_FALSE(form_->controls().compareButton->isEnabled());
    // Creating the spy this late misses nothing: the replay cannot end before the gate opens on
    // the next line.
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    gate_.open();
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    // The buttons are checked only after the device is idle, not merely after readEnded.
    ASSERT_TRUE(waitDeviceIdle(*form_));
    EXPECT_EQ(ended.first().first().value<ReadResult>(), ReadResult::Done);
    EXPECT_EQ(exportZTable(form_->table()), fixtureExport());
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Ανάγνωση"));
    EXPECT_TRUE(form_->controls().openImageButton->isEnabled());
    EXPECT_TRUE(form_->controls().compareButton->isEnabled());
}

struct ImageStopCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits and underscores only.
    const char* name;
    std::function<void(MainWindow&)> stop;
};

class StoppedImage : public HeldImageTest, public ::testing::WithParamInterface<ImageStopCase> {};

TEST_P(StoppedImage, EndsTheOpeningAndTheGridKeepsItsRows) {
    startHeldOpening();
    QSignalSpy ended(form_.get(), &MainWindow::readEnded);
    GetParam().stop(*form_);
    ASSERT_TRUE(ended.wait(DeviceWaitMs));
    ASSERT_TRUE(waitDeviceIdle(*form_));
    // The gate is never opened here, so the stop is the only way out of it; the flag confirms that
    // the replay left by that way.
    EXPECT_TRUE(stopped_);
    EXPECT_EQ(ended.first().first().value<ReadResult>(), ReadResult::Stopped);
    // The grid was empty before the opening, so keeping its rows means 0.
    EXPECT_EQ(form_->table().rowCount(), 0);
    EXPECT_EQ(strip(), imageOpeningStoppedText());
    EXPECT_TRUE(shown_.empty()) << "a stop the user asked for is no failure to report";
    EXPECT_EQ(form_->controls().readButton->text(), QStringLiteral("Ανάγνωση"));
    EXPECT_TRUE(form_->controls().openImageButton->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(ByTheUser, StoppedImage,
                         ::testing::Values(ImageStopCase{"ReadButton",
                                                         [](MainWindow& form) {
                                                             QTest::mouseClick(
                                                                 form.controls().readButton,
                                                                 Qt::LeftButton);
                                                         }},
                                           ImageStopCase{"Escape",
                                                         [](MainWindow& form) {
                                                             // The window is activated first so that it can take
                                                             // the key press as the active window.
                                                             form.activateWindow();
                                                             QTest::keyClick(&form, Qt::Key_Escape);
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeldImageTest, ClosingTheWindowStopsTheOpeningAndItsThreadEnds) {
    startHeldOpening();
    EXPECT_TRUE(form_->close());
    // The program's end frees the window; the replay's thread ends first, stopped at its gate
    // (never opened).
    form_.reset();
    // Read after the window is gone: the flag is already set, so the replay had left its gate by
    // the time the window was freed.
    EXPECT_TRUE(stopped_);
    EXPECT_TRUE(screenCursors.cursors().empty()) << "the opening's hourglass outlived the window";
    while (!screenCursors.cursors().empty()) screenCursors.popCursor();  // for the next tests
}

TEST_F(HeldImageTest, AnEarlierImageIsLoadedOffTheWindowsThreadAndComparedWhenItArrives) {
    // Opened in advance, so that the first image passes straight through and only the load of the
    // earlier file is held, at a gate of its own.
    gate_.open();
    openImageAndWait();
    ASSERT_EQ(form_->table().rowCount(), 5);
    Gate loadGate;
    std::atomic<QThread*> loadedOn = nullptr;
    // Captures the test's local variables by reference, so they must outlive the load; the wait
    // for an idle device further down sees to that. The thread is stored before the gate is
    // entered, so it is set once entered() is true.
    form_->session().setEarlierFileLoader([&](const QString& fileName) {
        loadedOn = QThread::currentThread();
        loadGate.pass();
        return loadEarlierFile(fileName);
    });
    form_->compareWithFile();  // returns while the load is held: the window never waits for it
    QTRY_VERIFY_WITH_TIMEOUT(loadGate.entered(), DeviceWaitMs);
    EXPECT_NE(loadedOn.load(), QThread::currentThread());
    EXPECT_FALSE(form_->controls().openImageButton->isEnabled());
    EXPECT_FALSE(form_->controls().compareButton->isEnabled());
    // Unlike during an opening, the read button is disabled too: while an earlier file loads it
    // offers no stop.
    EXPECT_FALSE(form_->controls().readButton->isEnabled());
    loadGate.open();
    ASSERT_TRUE(waitDeviceIdle(*form_));
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    // The file is the image already in the grid, so the expected text is the one for four counts
    // of zero.
    EXPECT_TRUE(form_->controls().integrityLabel->text().contains(comparisonText({})))
        << qPrintable(form_->controls().integrityLabel->text());
    EXPECT_TRUE(form_->controls().openImageButton->isEnabled());
    EXPECT_TRUE(form_->controls().readButton->isEnabled());
}

}  // namespace
