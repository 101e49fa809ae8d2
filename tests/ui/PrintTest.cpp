#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "clock/Wait.h"
#include "report/AuditReportLayout.h"
#include "report/AuditReportPainter.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MessageWindows.h"
#include "ui/PrintPreview.h"
#include "ui/ZGrid.h"
#include "ui/ZTableDisplay.h"

using namespace korvalen;

namespace {

const DateTime ReadTime = *encodeDateTime({2025, 2, 3, 10, 15, 30, 0});

// The window over fake FP-700s with serial number CAS70012345 and Z 1 to 3; «Εκτύπωση…» hands
// its report to the test instead of a preview.
class PrintTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        setNowSource([] { return ReadTime; });
        newWindow();
        captureModalMessages();
        form_->setDeviceMaker(fakeDeviceMaker(made_, [](FakeDevice& device, const DeviceChoice&) {
            device.status = {QByteArray("CAS70012345 "), 3};
            device.onReadZRecords = [](std::int32_t, std::int32_t) {
                FakeDevice::ZRecords records;
                for (int z = 1; z <= 3; ++z) records.push_back(zRecord(z == 3 ? 5 : z));
                return DeviceResult<FakeDevice::ZRecords>(records);
            };
            // The header the printer prints: changed once at Z 2, the latest block is the shop's.
            device.onReadHeaderChanges = [] {
                HeaderChangeRecord first{1, 1, {}};
                first.headerLines[0] = QByteArray("OLD").leftJustified(24, ' ');
                HeaderChangeRecord latest{2, 2, {}};
                latest.headerLines[0] =
                    QByteArray("\xD6\xC1\xD1\xCC\xC1\xCA\xC5\xC9\xCF").leftJustified(24, ' ');
                latest.headerLines[1] = QByteArray("\xC1\xD6\xCC 012345678").leftJustified(24, ' ');
                for (int i = 2; i < 6; ++i)
                    latest.headerLines[std::size_t(i)] = QByteArray(24, ' ');
                return DeviceResult<FakeDevice::HeaderChanges>(
                    FakeDevice::HeaderChanges{first, latest});
            };
        }));
        form_->setPrintPreview([this](QWidget* parent, const AuditReport& report, const QString&) {
            EXPECT_EQ(parent, form_.get());
            printed_ = report;
        });
        form_->controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp700));
        selectAndWait(*form_);
    }
    void TearDown() override {
        setNowSource({});
        WindowTest::TearDown();
    }

    std::shared_ptr<MadeDevices> made_ = std::make_shared<MadeDevices>();
    std::optional<AuditReport> printed_;
};

TEST_F(PrintTest, ThePrintButtonPrintsTheReadAsTheGridShowsIt) {
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    ASSERT_TRUE(shown_.empty());
    form_->controls().printButton->click();
    ASSERT_TRUE(printed_.has_value());
    EXPECT_EQ(printed_->printerType, "Casio FP700");
    EXPECT_EQ(printed_->serialNumber, "CAS70012345");
    EXPECT_EQ(printed_->port, "COM1:");
    EXPECT_EQ(printed_->readAt, ReadTime);
    EXPECT_TRUE(printed_->withSecondSignature);
    EXPECT_EQ(printed_->rows, form_->table().rows());
    EXPECT_EQ(auditRowMarks(printed_->rows).back(), "Λείπουν οι αναφορές Ζ 3–4");
}

// A later choice of type and port does not change whose read is printed; the grid's columns
// (no second signature for an FP-500) and an edit made since do.
TEST_F(PrintTest, TheReportKeepsTheReadsPrinterAndFollowsTheGrid) {
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    form_->controls().printerTypeList->setCurrentIndex(int(PrinterType::CasioFp500));
    form_->controls().portList->setCurrentIndex(4);
    selectAndWait(*form_);
    form_->table().setField(form_->table().rows().front().id, ZColumn::Gpn, 777);
    form_->printReport();
    ASSERT_TRUE(printed_.has_value());
    EXPECT_EQ(printed_->printerType, "Casio FP700");
    EXPECT_EQ(printed_->port, "COM1:");
    EXPECT_FALSE(printed_->withSecondSignature);
    EXPECT_EQ(printed_->rows.front().generalNumber, 777);
}

// Who read and the business as the printer prints it, in the report of the window's read.
TEST_F(PrintTest, TheReportNamesTheBusinessTheReaderAndTheTimeZone) {
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    form_->controls().operatorField->setText(QStringLiteral("Γ. Νικολάου"));
    form_->printReport();
    ASSERT_TRUE(printed_.has_value());
    EXPECT_EQ(printed_->businessLines, (QStringList{"ΦΑΡΜΑΚΕΙΟ", "ΑΦΜ 012345678"}));
    EXPECT_EQ(printed_->operatorName, "Γ. Νικολάου");
    EXPECT_EQ(printed_->readUtcOffset, QDateTime::currentDateTime().offsetFromUtc());
    EXPECT_TRUE(printed_->program.startsWith("Korvalen "));
}

// Cells changed by hand: each marked in a colour of its own with the printer's value in its
// tooltip, counted in the strip, handed to the report with the printer's values; a cell changed
// back is no change any more. The GPN counts like any other cell.
TEST_F(PrintTest, EditsAreMarkedCountedAndPrintedWithThePrintersValues) {
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    ZTableDisplay* display = form_->controls().grid->display();
    QLabel* strip = form_->controls().integrityLabel;
    const QString before = strip->text();
    EXPECT_FALSE(before.contains("με το χέρι"));
    const QModelIndex gpn = display->index(0, ZColumn::Gpn);
    const QModelIndex date = display->index(1, ZColumn::ZDate);
    const QString printerGpn = display->data(gpn).toString();
    ASSERT_TRUE(display->setData(gpn, QStringLiteral("12345")));
    ASSERT_TRUE(display->setData(date, QStringLiteral("01/01/2020 10:00")));
    processPendingEvents();

    // Beside the integrity count (the date out of order is a finding of its own).
    EXPECT_TRUE(strip->text().endsWith(" σημάνσεις; 2 αλλαγές με το χέρι"))
        << strip->text().toStdString();
    const QModelIndex gpnNow = display->index(0, ZColumn::Gpn);
    EXPECT_EQ(display->data(gpnNow).toString(), "12345");
    EXPECT_EQ(display->data(gpnNow, Qt::BackgroundRole).value<QColor>(),
              ZTableDisplay::handEditColour());
    EXPECT_TRUE(display->data(gpnNow, Qt::ToolTipRole).toString().contains("Αλλαγή με το χέρι"));
    EXPECT_TRUE(display->data(gpnNow, Qt::ToolTipRole).toString().endsWith(": " + printerGpn));
    EXPECT_NE(display->data(display->index(0, ZColumn::Z), Qt::BackgroundRole).value<QColor>(),
              ZTableDisplay::handEditColour())
        << "only the changed cells";

    form_->printReport();
    ASSERT_TRUE(printed_.has_value());
    EXPECT_EQ(printed_->handEdits.count(), 2);
    EXPECT_EQ(auditTitleLines(*printed_)[10].value, "Περιέχει 2 χειροκίνητες αλλαγές");
    EXPECT_TRUE(auditHandEditMarks(*printed_)[0].contains("Γεν. ΔΦΣΣ. " + printerGpn));

    ASSERT_TRUE(display->setData(display->index(0, ZColumn::Gpn), printerGpn));
    processPendingEvents();
    EXPECT_TRUE(strip->text().endsWith("; 1 αλλαγή με το χέρι")) << strip->text().toStdString();
    EXPECT_NE(display->data(display->index(0, ZColumn::Gpn), Qt::BackgroundRole).value<QColor>(),
              ZTableDisplay::handEditColour());
    // A new read is the printer's again.
    ASSERT_EQ(readAndWait(*form_), ReadResult::Done);
    EXPECT_EQ(strip->text(), before);
}

// Before any read the report names the connected printer, without a read time; with no rows
// there is nothing to print, and «Εκτύπωση…» waits for them.
TEST_F(PrintTest, BeforeAnyReadTheConnectedPrinterIsNamedWithoutAReadTime) {
    const AuditReport report = form_->auditReport();
    EXPECT_EQ(report.serialNumber, "CAS70012345");
    EXPECT_EQ(report.readAt, 0);
    EXPECT_TRUE(report.rows.empty());
    EXPECT_FALSE(form_->controls().printAction->isEnabled());
    form_->printReport();
    EXPECT_FALSE(printed_.has_value());
}

// The real preview: Qt's dialog on the report's page, showing every page the layout makes, and
// gone when closed.
TEST(PrintPreview, ShowsEveryPageOfTheReport) {
    std::vector<ZRow> rows;
    for (int z = 1; z <= 120; ++z) {
        ZRow row;
        row.number = z;
        row.madeAt = 45000 + z + 0.9;
        row.signature = QByteArray(40, 'D');
        rows.push_back(row);
    }
    const AuditReport report = makeAuditReport(PrinterType::CasioFp500, "CAS50000001",
                                               QStringLiteral("COM2:"), 45200.5, rows);
    QPrinter printer(QPrinter::HighResolution);  // as the preview's own
    printer.setPageLayout(auditPageLayout());
    const int expectedPages =
        AuditReportLayout(report, printer, QSizeF(printer.width(), printer.height())).pageCount();
    ASSERT_GT(expectedPages, 1);

    QTemporaryDir folder;
    const QString pdf = folder.filePath("printed.pdf");
    int pagesShown = -1;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        if (!preview || preview->pageCount() == 0) return;
        watch.stop();
        pagesShown = preview->pageCount();
        orientation = dialog->printer()->pageLayout().orientation();
        // What the preview's print button does once the print dialog is accepted with the PDF
        // printer: the report drawn again, on the printer.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(pdf);
        preview->print();
        dialog->reject();
    });
    watch.start();
    runPrintPreview(nullptr, report);
    EXPECT_EQ(pagesShown, expectedPages);
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_EQ(bytes.count("/Type /Page\n"), expectedPages) << "one PDF page per previewed page";
}

}  // namespace
