#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "common/WriteTextFile.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/MessageDialogs.h"
#include "ui/ZExport.h"
#include "ui/ZGrid.h"

namespace {

QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Files larger than `bytes` cannot be written while it lives; works for root as well.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FOld); }

  private:
    rlimit FOld{};
};

TEST(WriteTextFile, WritesTheBytesAsTheWholeFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.LOG");
    Put(path, QByteArray(500, 'o'));  // longer than the new text: nothing of it may remain
    EXPECT_EQ(WriteTextFile(path, QByteArray("ab\r\n\x81\xFF", 6)), wtfDone);
    EXPECT_EQ(Contents(path), QByteArray("ab\r\n\x81\xFF", 6));
    EXPECT_EQ(WriteTextFile(path, {}), wtfDone);
    EXPECT_EQ(Contents(path), QByteArray());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.LOG"});
}

TEST(WriteTextFile, AFailureIsNegativeWithTheReasonAndLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.LOG");
    const QByteArray old(300, 'o');
    Put(path, old);
    QString reason;
    {
        FileSizeLimit limit(100);
        EXPECT_LT(WriteTextFile(path, QByteArray(4000, 'n'), &reason), 0);
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.LOG"});

    EXPECT_LT(WriteTextFile(dir.filePath("no/such/dir/out.LOG"), "x", &reason), 0);
    EXPECT_FALSE(reason.isEmpty());
}

// The save button of the window, with a save dialog that answers as the test says.
class SaveButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateMessageWindows();
        form = std::make_unique<TForm1>();
        form->SetDeviceMaker([](PrinterType, QObject* owner, DeviceMessages* messages) {
            return TDigitalSignDM::CreateDevice<FakeDevice>(owner, messages);
        });
        form->SetSaveDialog([this](QWidget* parent, const QString& directory, const QString& name) {
            asked.push_back({directory, name});
            EXPECT_EQ(parent, form.get());
            return answer;
        });
        form->ComboBox1Change();
        ZRow row;
        row.Z = 1;
        row.ZDATE = 45347.5;
        row.DS = "SIGNATURE";
        form->zMDS->Insert(row);
        row.Z = 2;
        form->zMDS->Insert(row);
    }
    void TearDown() override {
        form.reset();
        DestroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ManualTickSource clock;
    InstalledTickSource installed{clock};
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    std::vector<std::pair<QString, QString>> asked;
    QString answer;
};

TEST_F(SaveButtonTest, WritesTheExportToTheChosenFile) {
    answer = dir.filePath("FP500-600.LOG");
    Put(answer, QByteArray(1000, 'o'));
    form->Button1Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(QStringLiteral("."), QStringLiteral("FP500-600.LOG")));
    EXPECT_EQ(Contents(answer), ExportZTable(*form->zMDS));
    EXPECT_EQ(Contents(answer).size(), 2 * 124);
    EXPECT_EQ(form->Grid->currentIndex().row(), 1) << "the export leaves the last row current";
}

TEST_F(SaveButtonTest, CancellingLeavesTheFileUntouched) {
    const QString path = dir.filePath("FP500-600.LOG");
    Put(path, "old contents");
    answer.clear();
    form->Button1Click();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Contents(path), QByteArray("old contents"));
}

TEST_F(SaveButtonTest, AnEmptyTableReplacesTheFileWithNoBytes) {
    form->zMDS->Close();
    form->zMDS->Open();
    answer = dir.filePath("x.LOG");
    Put(answer, "old contents");
    form->Button1Click();
    EXPECT_EQ(Contents(answer), QByteArray());
}

TEST_F(SaveButtonTest, TheChosenNameIsProposedUntilTheNextDeviceSelection) {
    answer = dir.filePath("mine.txt");
    form->Button1Click();
    form->Button1Click();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].second, answer);
    form->ComboBox1Change();
    form->Button1Click();
    EXPECT_EQ(asked[2].second, QStringLiteral("FP500-600.LOG"));
}

TEST_F(SaveButtonTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    answer = dir.filePath("FP500-600.LOG");
    const QByteArray old(600, 'o');
    Put(answer, old);
    ModalAnswer dialog(PressOK);
    {
        FileSizeLimit limit(100);
        form->Button1Click();
    }
    ASSERT_TRUE(dialog.Answered());
    EXPECT_EQ(dialog.Seen().image, 4);  // the error icon
    EXPECT_TRUE(dialog.Seen().text.contains(answer));
    EXPECT_GT(dialog.Seen().text.size(), TForm1::SaveFailedText(answer, {}).size());
    EXPECT_EQ(Contents(answer), old);
}

}  // namespace
