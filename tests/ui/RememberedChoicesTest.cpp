#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/MessageCapture.h"
#include "tests/ui/PrinterTestSupport.h"
#include "tests/ui/RecordedCasioDevices.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ElidedLabel.h"
#include "ui/MessageWindows.h"
#include "ui/WindowSettings.h"

using namespace korvalen;

namespace {

// Program starts against one settings file of the test's own, never the user's.
class RememberedChoicesTest : public WindowTest {
  protected:
    // As main() does: settings restored, then the first device selection.
    void start() {
        settings_ = std::make_unique<WindowSettings>(settingsFile());
        newWindow();
        form_->setSettings(settings_.get());
        form_->setDeviceMaker(made_.maker());
        selectAndWait(*form_);
    }
    void pick(QComboBox* list, Qt::Key key) {
        QTest::keyClick(list, key);
        ASSERT_TRUE(waitDeviceIdle(*form_));
    }
    void quit() {
        form_->close();
        form_.reset();
        settings_.reset();
    }
    QString settingsFile() const { return dir_.filePath(QStringLiteral("korvalen.ini")); }

    QTemporaryDir dir_;
    std::unique_ptr<WindowSettings> settings_;
    RecordedCasioDevices made_;
};

TEST_F(RememberedChoicesTest, TheSecondStartConnectsWithTheFirstStartsChoices) {
    EmulatedPrinter printer(QStringLiteral("fp700-small"));
    const auto windowFirst = qScopeGuard([this] { form_.reset(); });
    start();
    // The first run ever: today's defaults, but for the type, which the FP-700's answer names.
    EXPECT_EQ(form_->controls().printerTypeList->currentText(), QStringLiteral("Casio FP700"));
    EXPECT_EQ(settings_->printerType(), QStringLiteral("Casio FP700")) << "remembered";
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM1:"));
    EXPECT_EQ(form_->controls().speedList->currentText(), QStringLiteral("38400"));
    pick(form_->controls().printerTypeList, Qt::Key_Down);
    pick(form_->controls().portList, Qt::Key_Down);
    pick(form_->controls().portList, Qt::Key_Down);
    pick(form_->controls().speedList, Qt::Key_Up);
    quit();

    deviceMessages_.clear();
    const std::size_t portsBefore = printer.ports.size();
    const std::size_t madeBefore = made_.size();
    start();
    EXPECT_EQ(form_->controls().printerTypeList->currentText(), QStringLiteral("Casio FP700"));
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM3:"));
    EXPECT_EQ(form_->controls().speedList->currentText(), QStringLiteral("19200"));
    ASSERT_EQ(printer.ports.size(), portsBefore + 1) << "one connection, made with the choices";
    ASSERT_EQ(made_.size(), madeBefore + 1);
    EXPECT_EQ(made_.last().choice.type, PrinterType::CasioFp700);
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM3:"));
    EXPECT_EQ(made_.last().choice.line.baud, 19200);
    EXPECT_EQ(printer.lastPort()->portNumber(), 3);
    EXPECT_TRUE(deviceMessages_.messages().empty()) << "no conversion error at start";
    EXPECT_EQ(form_->controls().connectionLabel->text(),
              QStringLiteral("Casio FP700 · Α/Μ CAS70054321 · τελευταίο Ζ 5"));
}

TEST_F(RememberedChoicesTest, GeometryAndSaveFolderComeBack) {
    EmulatedPrinter printer(QStringLiteral("fp500-small"));
    const auto windowFirst = qScopeGuard([this] { form_.reset(); });
    const QString folder = dir_.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    start();
    EXPECT_EQ(form_->saveFolder(), QStringLiteral("."));
    form_->setWindowState(Qt::WindowNoState);
    form_->setGeometry(120, 90, 700, 500);
    form_->setSaveDialog([folder](QWidget*, const QString&, const SaveProposal& proposal) {
        return folder + QLatin1Char('/') + proposal.exportName;
    });
    form_->table().insert(ZRow{});  // saving waits for a row, as a read leaves it
    form_->table().keepPrinterValues();
    form_->saveToFile();
    quit();

    start();
    QString openedIn;
    form_->setSaveDialog([&openedIn](QWidget*, const QString& directory, const SaveProposal&) {
        openedIn = directory;
        return QString();
    });
    form_->table().insert(ZRow{});
    form_->table().keepPrinterValues();
    form_->saveToFile();
    EXPECT_EQ(openedIn, folder);
    EXPECT_FALSE(form_->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form_->size(), QSize(700, 500));
}

// «Ανάγνωση από» is given once: the next start has it; a name edited into the settings file
// past what the field takes is not taken.
TEST_F(RememberedChoicesTest, TheReadersNameIsGivenOnce) {
    EmulatedPrinter printer(QStringLiteral("fp500-small"));
    const auto windowFirst = qScopeGuard([this] { form_.reset(); });
    start();
    EXPECT_TRUE(form_->controls().operatorField->text().isEmpty());
    QLineEdit* field = form_->controls().operatorField;
    field->setFocus();
    field->insert(QStringLiteral("Ελένη Κ."));  // QTest types ASCII only
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(form_->auditReport().operatorName, QStringLiteral("Ελένη Κ."));
    quit();
    start();
    EXPECT_EQ(form_->controls().operatorField->text(), QStringLiteral("Ελένη Κ."));
    EXPECT_EQ(form_->controls().operatorField->maxLength(), 60);
    quit();
    {
        WindowSettings edited(settingsFile());
        edited.setOperatorName(QStringLiteral("line\nbreak"));
    }
    start();
    EXPECT_TRUE(form_->controls().operatorField->text().isEmpty());
}

// A COM the user sent to the printer (as scripts/run does) is the user's choice: the window
// starts on it, before the remembered port and the machine's own.
TEST_F(RememberedChoicesTest, AMappedComIsChosenBeforeTheRememberedPort) {
    {
        WindowSettings earlier(settingsFile());
        earlier.setPort(QStringLiteral("/nonexistent/ttyKorvalenUSB0"));
    }
    qputenv("KORVALEN_COM2", "/nonexistent/ttyKorvalenMapped");
    start();
    qunsetenv("KORVALEN_COM2");
    EXPECT_EQ(form_->controls().portList->currentText().left(6), QStringLiteral("COM2: "));
    ASSERT_GT(made_.size(), 0u);
    EXPECT_EQ(made_.last().choice.line.port, QStringLiteral("COM2:"));
}

TEST_F(RememberedChoicesTest, ARememberedPortThatIsGoneStaysChosenAndSaysWhy) {
    const QString gone = QStringLiteral("/nonexistent/ttyKorvalenUSB0");
    {
        WindowSettings earlier(settingsFile());
        earlier.setPrinterType(QStringLiteral("Casio FP700"));
        earlier.setPort(gone);
    }
    start();  // no emulated printer: the program's own ports
    EXPECT_EQ(form_->controls().portList->currentText(), gone + QStringLiteral(" (αποσυνδέθηκε)"));
    EXPECT_EQ(settings_->port(), gone) << "remembered by its own name";
    EXPECT_EQ(form_->controls().printerTypeList->currentText(), QStringLiteral("Casio FP700"));
    EXPECT_FALSE(form_->controls().portErrorLabel->isHidden());
    EXPECT_TRUE(form_->controls().portErrorLabel->toolTip().startsWith(
        QStringLiteral("Η θύρα δεν άνοιξε: η συσκευή δεν υπάρχει (") + gone + QStringLiteral(": ")))
        << form_->controls().portErrorLabel->toolTip().toStdString();
    EXPECT_EQ(form_->controls().connectionLabel->text(),
              form_->controls().portErrorLabel->toolTip());
}

// A settings file edited by hand, or left by an older program, may name a COM number that does
// not exist: it is no port, so the first port is chosen instead of a file of that name.
class RememberedComOutOfRange : public RememberedChoicesTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(RememberedComOutOfRange, FallsBackToTheFirstPort) {
    {
        WindowSettings earlier(settingsFile());
        earlier.setPort(QString::fromLatin1(GetParam()));
    }
    EmulatedPrinter printer(QStringLiteral("fp500-small"));
    const auto windowFirst = qScopeGuard([this] { form_.reset(); });
    start();
    QComboBox* list = form_->controls().portList;
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM1:"));
    EXPECT_EQ(list->findText(QString::fromLatin1(GetParam())), -1) << "not offered either";
    ASSERT_FALSE(printer.ports.empty());
    EXPECT_EQ(printer.lastPort()->portNumber(), 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, RememberedComOutOfRange,
                         ::testing::Values("COM0:", "COM256:", "COM-1:", "COM0"));

// A remembered geometry is taken only when a screen shows it and it is not below the window's
// minimum: a damaged value or a window left on a screen since gone is dropped for the designed
// one.
struct GeometryCase {
    const char* name;
    QRect geometry;
    bool designed;  // dropped for the designed geometry, not merely moved where a screen shows it
};

class RememberedGeometryDropped : public RememberedChoicesTest,
                                  public ::testing::WithParamInterface<GeometryCase> {};

// A remembered geometry that cannot be used leaves the first start's: never maximised, the first
// start's size within the screen.
TEST_P(RememberedGeometryDropped, TheWindowOpensAsDesigned) {
    QWidget earlier;
    earlier.setGeometry(GetParam().geometry);
    {
        WindowSettings written(settingsFile());
        written.setGeometry(earlier.saveGeometry());
    }
    EmulatedPrinter printer(QStringLiteral("fp500-small"));
    const auto windowFirst = qScopeGuard([this] { form_.reset(); });
    start();
    EXPECT_FALSE(form_->windowState() & Qt::WindowMaximized);
    const QRect normal = form_->normalGeometry();
    const QSize firstStart =
        MainWindow::FirstStartSize
            .boundedTo(QGuiApplication::primaryScreen()->availableSize() * 9 / 10)
            .expandedTo(MainWindow::MinimumWindowSize);
    if (GetParam().designed) {
        EXPECT_EQ(normal.size(), firstStart);
    }
    EXPECT_GE(normal.width(), MainWindow::MinimumWindowSize.width());
    EXPECT_GE(normal.height(), MainWindow::MinimumWindowSize.height());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(normal))
        << normal.x() << "," << normal.y();
}

INSTANTIATE_TEST_SUITE_P(Settings, RememberedGeometryDropped,
                         ::testing::Values(GeometryCase{"TooSmall", QRect(40, 40, 65, 160), true},
                                           GeometryCase{"OffEveryScreen",
                                                        QRect(40000, 30000, 700, 500), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A remembered port that leads to no serial device is not opened: the first port is chosen, and
// the strip says why.
class RememberedPortNotSerial : public RememberedChoicesTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(RememberedPortNotSerial, IsNotOpenedAndTheStripSaysWhy) {
    QString port = QString::fromLatin1(GetParam());
    if (port == QLatin1String("<a regular file>")) {
        port = dir_.filePath(QStringLiteral("notes.txt"));
        QFile file(port);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a port\n");
    }
    {
        WindowSettings earlier(settingsFile());
        earlier.setPort(port);
    }
    EmulatedPrinter printer(QStringLiteral("fp500-small"));
    const auto windowFirst = qScopeGuard([this] { form_.reset(); });
    start();
    QComboBox* list = form_->controls().portList;
    EXPECT_EQ(chosenPortName(*form_), QStringLiteral("COM1:"));
    EXPECT_EQ(list->findText(port, Qt::MatchStartsWith), -1) << "not offered either";
    for (const auto& made : made_.all()) EXPECT_NE(made.choice.line.port, port) << "never opened";
    EXPECT_TRUE(form_->controls().connectionLabel->text().startsWith(notASerialDeviceText(port)))
        << form_->controls().connectionLabel->text().toStdString();
    EXPECT_TRUE(form_->controls().connectionLabel->text().contains(
        QStringLiteral("δεν είναι σειριακή συσκευή")));
}

INSTANTIATE_TEST_SUITE_P(Settings, RememberedPortNotSerial,
                         ::testing::Values("/dev/zero", "/dev/null", "<a regular file>"));

}  // namespace
