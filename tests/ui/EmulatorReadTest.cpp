#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "casio/TCasioFP700DM.h"
#include "common/MaintCursor.h"
#include "emulator/MemoryGenerator.h"
#include "tests/support/MessageCapture.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MessageDialogs.h"
#include "ui/ZExport.h"
#include "ui/ZGrid.h"

namespace {

QByteArray FixtureExport(const QString& name) {
    QFile file(QStringLiteral(":/emulator/fixtures/%1.export").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return "<no fixture>";
    return file.readAll();
}

// The program's window, its CASIO drivers and an emulated printer at the end of every port.
class EmulatorReadTest : public ::testing::Test {
  protected:
    void TearDown() override {
        form.reset();
        printer.reset();
        DestroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void Start(const QString& fixture, PrinterType type) {
        printer = std::make_unique<EmulatedPrinter>(fixture);
        StartWith(type);
    }
    void Start(FiscalMemory memory, PrinterType type) {
        printer = std::make_unique<EmulatedPrinter>(QStringLiteral("fp500-small"));
        printer->engine.Memory() = std::move(memory);
        StartWith(type);
    }
    void StartWith(PrinterType type) {
        CreateMessageWindows();
        form = std::make_unique<TForm1>();
        form->SetDeviceMessages(&deviceMessages);
        form->SetMessageDialog([this](const QString& text, MessageKind kind) {
            shown.push_back({text, kind});
            return 1;
        });
        form->ComboBox3->setCurrentIndex(type);
        form->ComboBox1Change();
    }

    // Runs `action` once, from the event loop, as soon as the first block of a read has come.
    void OnFirstBlock(std::function<void()> action) {
        auto done = std::make_shared<bool>(false);
        QObject::connect(form->FDevice, &TDigitalSignDM::ReadProgress, form.get(),
                         [done, action = std::move(action)] {
                             if (*done) return;
                             *done = true;
                             QTimer::singleShot(0, action);
                         });
    }

    QByteArray SavedExport() {
        const QString path = dir.filePath("export.LOG");
        form->SetSaveDialog([path](QWidget*, const QString&, const QString&) { return path; });
        form->Button1Click();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not saved>");
    }

    ManualTickSource clock;
    InstalledTickSource installed{clock};
    std::unique_ptr<EmulatedPrinter> printer;
    MessageCapture deviceMessages;
    std::unique_ptr<TForm1> form;
    std::vector<ShownMessage> shown;
    QTemporaryDir dir;
};

struct FixtureCase {
    const char* fixture;
    PrinterType type;
    int rows;
};

class FullRead : public EmulatorReadTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(FullRead, FillsTheTableAndExportsItByteForByte) {
    const FixtureCase& c = GetParam();
    Start(QString::fromLatin1(c.fixture), c.type);
    ASSERT_TRUE(form->Label1->isHidden());
    form->ReadButtonClick();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(form->zMDS->RowCount(), c.rows);
    EXPECT_EQ(form->Grid->model()->rowCount(), c.rows);
    EXPECT_EQ(form->Grid->isColumnHidden(zcDS2), c.type != ptCasioFP700);
    const QByteArray expected = FixtureExport(QString::fromLatin1(c.fixture));
    EXPECT_EQ(ExportZTable(*form->zMDS), expected);
    EXPECT_EQ(SavedExport(), expected);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_TRUE(form->ReadProgressBar->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FullRead,
                         ::testing::Values(FixtureCase{"fp500-small", ptCasioFP500, 7},
                                           FixtureCase{"fp700-small", ptCasioFP700, 5},
                                           FixtureCase{"fp600-fresh", ptCasioFP500, 0}),
                         [](const auto& info) {
                             QString name = QString::fromLatin1(info.param.fixture);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

TEST_F(EmulatorReadTest, AFP700ReadKeepsTheSecondSignaturesBytes) {
    Start(QStringLiteral("fp700-small"), ptCasioFP700);
    form->ReadButtonClick();
    const std::vector<ZRow> rows = form->zMDS->Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(rows[1].DS2.startsWith(QByteArray("\xFF\x81\xE1\xE2", 4)));
}

// The failures of the read against a printer that misbehaves after a good connection.
struct PrinterFailure {
    const char* name;
    std::function<void(CasioEmulator&, QObject& scope)> arrange;  // `scope` outlives the read
    ShownMessage message;
};

class ReadAgainstAFailingPrinter : public EmulatorReadTest,
                                   public ::testing::WithParamInterface<PrinterFailure> {};

TEST_P(ReadAgainstAFailingPrinter, ShowsItsMessageAndAnEmptyTable) {
    Start(QStringLiteral("fp500-small"), ptCasioFP500);
    form->zMDS->Insert(ZRow{});
    GetParam().arrange(printer->engine, *form);
    form->ReadButtonClick();
    EXPECT_EQ(shown, std::vector<ShownMessage>{GetParam().message});
    EXPECT_EQ(form->zMDS->RowCount(), 0);
    EXPECT_EQ(form->Grid->model()->rowCount(), 0);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_TRUE(MaintCursor.Cursors().empty());
    EXPECT_FALSE(form->zMDS->UpdatesSuspended());
}

const ShownMessage WrongPort{TForm1::WrongPortText(), MessageKind::Warning};
const ShownMessage Communication{TForm1::CommunicationProblemText(), MessageKind::Error};

EmulatorFaults Faults(std::function<void(EmulatorFaults&)> set) {
    EmulatorFaults faults;
    set(faults);
    return faults;
}

// The printer falls silent once it has started to answer the command `prefix`.
std::function<void(CasioEmulator&, QObject&)> SilentOnceAsked(const QByteArray& prefix) {
    return [prefix](CasioEmulator& engine, QObject& scope) {
        engine.ClearCommands();  // the connect asked for the last Z record already
        auto* watch = new QTimer(&scope);
        QObject::connect(watch, &QTimer::timeout, [watch, &engine, prefix] {
            const auto& commands = engine.Commands();
            if (commands.empty() || !commands.back().Text.startsWith(prefix)) return;
            engine.SetFaults(Faults([](EmulatorFaults& f) { f.Silent = true; }));
            watch->deleteLater();
        });
        watch->start(0);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadAgainstAFailingPrinter,
    ::testing::Values(
        PrinterFailure{"SilentLine",
                       [](CasioEmulator& e, QObject&) {
                           e.SetFaults(Faults([](EmulatorFaults& f) { f.Silent = true; }));
                       },
                       WrongPort},
        PrinterFailure{"NoCts",
                       [](CasioEmulator& e, QObject&) {
                           e.SetFaults(Faults([](EmulatorFaults& f) { f.CtsNeverRises = true; }));
                       },
                       WrongPort},
        PrinterFailure{"OtherPortUnanswered",
                       [](CasioEmulator& e, QObject&) {
                           e.SetFaults(Faults([](EmulatorFaults& f) {
                               f.WrongPortMode = EmulatorFaults::WrongPort::Unanswered;
                           }));
                       },
                       WrongPort},
        PrinterFailure{"OtherPortWithAnErrorCode",
                       [](CasioEmulator& e, QObject&) {
                           e.SetFaults(Faults([](EmulatorFaults& f) {
                               f.WrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
                           }));
                       },
                       WrongPort},
        PrinterFailure{"ZRecordsRefused", [](CasioEmulator& e, QObject&) { e.FailCommand("I", 5); },
                       Communication},
        PrinterFailure{"LineLostDuringTheZRecords", SilentOnceAsked("I"), Communication},
        PrinterFailure{"LineLostDuringTheHeaderChanges", SilentOnceAsked("L"), Communication},
        PrinterFailure{"LineLostDuringTheFaultRecords", SilentOnceAsked("N"), Communication},
        PrinterFailure{"PrinterSwitchedOff",
                       [](CasioEmulator& e, QObject&) { e.SetPowered(false); }, WrongPort}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorReadTest, ASecondClickDuringTheReadIsToldTheDeviceIsBusy) {
    Start(QStringLiteral("fp500-small"), ptCasioFP500);
    printer->burstSize = 16;
    OnFirstBlock([this] { QTest::mouseClick(form->ReadButton, Qt::LeftButton); });
    form->ReadButtonClick();
    EXPECT_EQ(shown, std::vector<ShownMessage>{WrongPort});
    EXPECT_EQ(ExportZTable(*form->zMDS), FixtureExport(QStringLiteral("fp500-small")));
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_TRUE(MaintCursor.Cursors().empty());
}

TEST_F(EmulatorReadTest, ListChangesDuringTheReadAreCarriedOutAfterIt) {
    Start(QStringLiteral("fp500-small"), ptCasioFP500);
    const QPointer<TDigitalSignDM> reading = form->FDevice;
    bool alive = false;
    OnFirstBlock([&] {
        QTest::keyClick(form->ComboBox3, Qt::Key_Down);
        QTest::keyClick(form->ComboBox1, Qt::Key_Down);
        QTest::keyClick(form->ComboBox2, Qt::Key_Down);
        alive = !reading.isNull() && form->FDevice == reading;
    });
    form->ReadButtonClick();
    EXPECT_TRUE(alive);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ExportZTable(*form->zMDS), FixtureExport(QStringLiteral("fp500-small")));
    EXPECT_TRUE(reading.isNull());
    EXPECT_NE(dynamic_cast<TCasioFP700DM*>(form->FDevice), nullptr);
    EXPECT_EQ(form->FDevice->FComNumber, 2);
    EXPECT_EQ(printer->ports.size(), 2u) << "one new device for the three changes";
}

TEST_F(EmulatorReadTest, ClosingDuringTheReadEndsTheProgramOnceTheReadHasReturned) {
    Start(QStringLiteral("fp700-small"), ptCasioFP700);
    QSignalSpy closed(form.get(), &TForm1::Closed);
    bool openAfterClose = false;
    OnFirstBlock([&] {
        form->close();
        openAfterClose = closed.isEmpty();
    });
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->ReadButtonClick();
    EXPECT_TRUE(openAfterClose);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(ExportZTable(*form->zMDS), FixtureExport(QStringLiteral("fp700-small")));
    // What the program does at its end: the window goes, and with it the device and its port.
    form.reset();
    EXPECT_TRUE(printer->ports.back().isNull());
}

TEST_F(EmulatorReadTest, ThousandsOfZReportsWithProgress) {
    GeneratorOptions options;
    options.Model = PrinterModel::FP700;
    options.ZReports = 2500;
    Start(GenerateFiscalMemory(options), ptCasioFP700);
    int progressShown = 0;
    qint64 lastReceived = 0;
    QObject::connect(form->FDevice, &TDigitalSignDM::ReadProgress, form.get(),
                     [&](qint64 received, qint64) {
                         if (!form->ReadProgressBar->isHidden()) ++progressShown;
                         lastReceived = received;
                     });
    form->ReadButtonClick();
    EXPECT_TRUE(shown.empty());
    const std::vector<ZRow> rows = form->zMDS->Rows();
    ASSERT_EQ(rows.size(), 2500u);
    EXPECT_EQ(rows.front().Z, 1);
    EXPECT_EQ(rows.back().Z, 2500);
    EXPECT_GT(progressShown, 10);
    EXPECT_GT(lastReceived, 0);
    EXPECT_TRUE(form->ReadProgressBar->isHidden());
    EXPECT_EQ(ExportZTable(*form->zMDS).size(), 2500 * 124);
}

}  // namespace
