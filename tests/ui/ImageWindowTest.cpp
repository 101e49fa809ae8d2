#include <gtest/gtest.h>

#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "casio/CasioReader.h"
#include "image/FiscalMemoryImage.h"
#include "image/ImagePort.h"
#include "readout/ZExport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

using namespace korvalen;

// The window and the fiscal memory image: the image of its read kept and saved as the save
// dialog's third type, an image opened into the grid, the grid compared with an earlier file.
// The reads run the real CASIO drivers against the image's printer on an in-process port.

namespace {

const QString ImageFixture =
    QStringLiteral(KORVALEN_SOURCE_DIR "/tests/e2e/fixtures/fp700-small.image");

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray fixtureExport() {
    QFile file(QStringLiteral(":/emulator/fixtures/fp700-small.export"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no fixture>");
}

FiscalMemoryImage fixtureImage() {
    QString error;
    auto image = loadImage(ImageFixture, &error);
    EXPECT_TRUE(image) << qPrintable(error);
    return image.value_or(FiscalMemoryImage{});
}

// The frames and answers of an image, without their times.
std::vector<std::pair<QByteArray, QByteArray>> framesOf(const FiscalMemoryImage& image) {
    std::vector<std::pair<QByteArray, QByteArray>> frames;
    for (const ImageTransaction& transaction : image.transactions)
        for (const ImageExchange& exchange : transaction.exchanges)
            frames.emplace_back(exchange.sent, exchange.answer);
    return frames;
}

class ImageWindowTest : public WindowTest {
  protected:
    // A window whose every port leads to the recorded printer.
    void startOnImage() {
        newWindow();
        captureModalMessages();
        const FiscalMemoryImage image = fixtureImage();
        form_->setDeviceMaker([image](const DeviceChoice& choice, DeviceMessages* messages) {
            return std::unique_ptr<FiscalMemoryDevice>(std::make_unique<CasioReader>(
                choice.type, choice.line, messages, new ImagePort(image)));
        });
        form_->controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
        selectAndWait(*form_);
    }
    // «Άνοιγμα εικόνας…»; an image that opens is replayed on the device's thread.
    void openImageAndWait() {
        QSignalSpy ended(form_.get(), &MainWindow::readEnded);
        form_->openImage();
        if (form_->deviceBusy() && ended.isEmpty()) {
            ASSERT_TRUE(ended.wait(DeviceWaitMs)) << "the replay did not end";
        }
        ASSERT_TRUE(waitDeviceIdle(*form_));
    }
    void openWith(const QString& path) {
        form_->setOpenDialog([path](QWidget*, const QString&, const QStringList&) { return path; });
    }
    // The grid's row of Z `z`.
    QModelIndex rowOfZ(int z) {
        ZTableDisplay* display = form_->controls().grid->display();
        for (int row = 0; row < display->rowCount(); ++row)
            if (display->index(row, ZColumn::Z).data(Qt::EditRole).toString().toInt() == z)
                return display->index(row, ZColumn::Gpn);
        return {};
    }

    QTemporaryDir dir_;
};

TEST_F(ImageWindowTest, KeepsTheImageOfItsReadAndSavesItAsTheThirdFileType) {
    startOnImage();
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    ASSERT_TRUE(form_->lastImage().has_value());
    // The same frames in the same order as the recorded read, answered the same.
    EXPECT_EQ(framesOf(*form_->lastImage()), framesOf(fixtureImage()));
    EXPECT_EQ(form_->lastImage()->header.serialNumber, QByteArray("CAS70054321"));
    EXPECT_EQ(form_->lastImage()->header.printerType, QByteArray("fp700"));

    const QString path = dir_.filePath("read.image");
    form_->setSaveDialog([path](QWidget*, const QString&, const QString&) { return path; });
    form_->saveToFile();
    QString error;
    const auto saved = loadImage(path, &error);
    ASSERT_TRUE(saved) << qPrintable(error);
    EXPECT_EQ(*saved, *form_->lastImage());
}

TEST_F(ImageWindowTest, SavingAnImageBeforeAnyReadSaysThereIsNone) {
    startOnImage();
    const QString path = dir_.filePath("read.image");
    form_->setSaveDialog([path](QWidget*, const QString&, const QString&) { return path; });
    form_->saveToFile();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.contains("Δεν υπάρχει εικόνα φορολογικής μνήμης"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ImageWindowTest, OpensAnImageIntoTheGridAndNamesItsPrinter) {
    newWindow();
    captureModalMessages();
    EXPECT_EQ(form_->controls().openImageButton->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(form_->controls().openImageButton->text(), QStringLiteral("Άνοιγμα εικόνας…"));
    openWith(ImageFixture);
    openImageAndWait();
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);
    EXPECT_EQ(exportZTable(form_->table()), fixtureExport());
    EXPECT_FALSE(form_->controls().grid->isColumnHidden(ZColumn::Ds2));
    EXPECT_EQ(form_->controls().connectionLabel->text(),
              MainWindow::imageOpenedText(fixtureImage()));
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

TEST_F(ImageWindowTest, MarksTheRowsThatDifferFromAnEarlierFileWithTheEarlierValue) {
    newWindow();
    captureModalMessages();
    openWith(ImageFixture);
    openImageAndWait();
    QList<QByteArray> lines = fixtureExport().split('\n');
    lines[2].replace(16, 8, "00000999");  // Z 3's GPN
    lines.insert(lines.size() - 1, lines[4]);
    lines[lines.size() - 2].replace(11, 4, "0009");  // a Z 9 that is gone now
    const QString earlier = dir_.filePath("earlier.log");
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join('\n'));
    file.close();
    openWith(earlier);
    form_->compareWithFile();
    ASSERT_TRUE(shown_.empty()) << qPrintable(shown_.front().text);

    ZTableDisplay* display = form_->controls().grid->display();
    EXPECT_EQ(display->comparisonMarkCount(), 1);
    const QModelIndex z3 = rowOfZ(3);
    ASSERT_TRUE(z3.isValid());
    EXPECT_EQ(z3.data(Qt::BackgroundRole).value<QColor>(), ZTableDisplay::comparisonMarkColour());
    EXPECT_TRUE(z3.data(Qt::ToolTipRole).toString().contains("Στο αρχείο: GPN 00000999"));
    EXPECT_NE(rowOfZ(2).data(Qt::BackgroundRole).value<QColor>(),
              ZTableDisplay::comparisonMarkColour());
    EXPECT_TRUE(form_->controls().integrityLabel->text().contains(MainWindow::comparisonText(1, 1)))
        << qPrintable(form_->controls().integrityLabel->text());
}

TEST_F(ImageWindowTest, AnEarlierFileWithShortLinesIsRefusedWithItsReason) {
    newWindow();
    captureModalMessages();
    const QString earlier = dir_.filePath("earlier.log");
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("2306052210 0001\r\n");
    file.close();
    openWith(earlier);
    form_->compareWithFile();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_TRUE(shown_[0].text.contains("line 1 is too short")) << qPrintable(shown_[0].text);
    EXPECT_EQ(form_->controls().grid->display()->comparisonMarkCount(), 0);
}

}  // namespace
