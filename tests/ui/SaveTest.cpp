/*
 * Exercises saving at two levels: the file writers against real files, pipes and a device in
 * temporary folders, and the window's save action with scripted dialogs. The window tests share a
 * fixture whose two rows count as printer values. A test sets the answers first and calls
 * saveToFile(); it then compares the recorded questions and the file's bytes with exportZTable()
 * of the grid. Write failures are forced by lowering the process's file size limit, so old
 * contents are always put in place before the limit begins. TextFileTarget is driven in two steps,
 * prepare() and then write().
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "common/WriteTextFile.h"
#include "readout/ZExport.h"
#include "tests/support/WriteResultOf.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui_dialogs/ModalAnswer.h"
#include "ui/MessageWindows.h"
#include "ui/ZGrid.h"

using namespace korvalen;

namespace {

// A file that cannot be opened gives "<missing>", so a lost file is never mistaken for an empty
// one, which gives an empty array.
QByteArray contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}

// The bytes reach the disk when `file` is destroyed on return, so a reader called next sees them.
// A failed open is recorded as a fatal failure but ends only this helper; the calling test goes
// on.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Files larger than `bytes` cannot be written while it lives; works for root as well.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default the kernel ends the process with this signal when a write passes the limit.
        // Ignored, the write fails with an error instead, which is the case under test.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without privileges. The limit holds for the whole process, so every file
        // written meanwhile is subject to it; keep the object's scope narrow.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

  private:
    rlimit old_{};
};

TEST(WriteTextFile, WritesTheBytesAsTheWholeFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.LOG");
    put(path, QByteArray(500, 'o'));  // longer than the new text: nothing of it may remain
    // The length is given because the bytes are data, not text: 0x81 and 0xFF are not valid UTF-8
    // and must come through unconverted, as must the CR LF.
    EXPECT_EQ(resultOf(writeTextFile(path, QByteArray("ab\r\n\x81\xFF", 6))), WriteResult::Done);
    EXPECT_EQ(contents(path), QByteArray("ab\r\n\x81\xFF", 6));
    // Empty text is a valid write: it leaves an empty file, not the earlier six bytes.
    EXPECT_EQ(resultOf(writeTextFile(path, {})), WriteResult::Done);
    EXPECT_EQ(contents(path), QByteArray());
    // A helper file made beside the destination while writing would show up in this listing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.LOG"});
}

TEST(WriteTextFile, AFailureIsNegativeWithTheReasonAndLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.LOG");
    const QByteArray old(300, 'o');
    put(path, old);
    QString reason;
    {
        // The old file's 300 bytes are already written, since they would not fit under 100 either.
        // The new 4000 bytes break off at the limit, and the old contents must survive that.
        FileSizeLimit limit(100);
        EXPECT_NE(resultOf(writeTextFile(path, QByteArray(4000, 'n')), &reason), WriteResult::Done);
    }
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(contents(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.LOG"});

    EXPECT_NE(resultOf(writeTextFile(dir.filePath("no/such/dir/out.LOG"), "x"), &reason),
              WriteResult::Done);
    EXPECT_FALSE(reason.isEmpty());
}

// The save button of the window, with a save dialog that answers as the test says.
class SaveButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        createMessageWindows();
        form_ = std::make_unique<MainWindow>();
        form_->setDeviceMaker(fakeDeviceMaker(std::make_shared<MadeDevices>()));
        // The lambdas read `answer_` and `questionAnswer_` when they are called, so a test may set
        // them at any time before saveToFile().
        form_->setSaveDialog(
            [this](QWidget* parent, const QString& directory, const SaveProposal& proposal) {
                asked_.push_back({directory, proposal.exportName});
                EXPECT_EQ(parent, form_.get());
                return answer_;
            });
        selectAndWait(*form_);
        ZRow row;
        row.number = 1;
        row.madeAt = 45347.5;
        row.signature = "SIGNATURE";
        form_->table().insert(row);
        row.number = 2;
        form_->table().insert(row);
        // As a read leaves them: the rows are the printer's.
        form_->table().keepPrinterValues();
        form_->setQuestionDialog([this](QWidget* parent, const QString& text) {
            EXPECT_EQ(parent, form_.get());
            questions_.push_back(text);
            return questionAnswer_;
        });
    }
    // The window goes before the message windows, the reverse of SetUp(), and while the members
    // its dialogs capture still live. No event loop runs here to carry out deleteLater(), so the
    // pending deletions are sent by hand before the next test.
    void TearDown() override {
        form_.reset();
        destroyMessageWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ManualTickSource clock_;
    QTemporaryDir dir_;
    std::unique_ptr<MainWindow> form_;
    // One entry for each save dialog opened: the folder it was to open in and the name it
    // proposed.
    std::vector<std::pair<QString, QString>> asked_;
    // The path the save dialog returns; empty stands for a cancelled dialog.
    QString answer_;
    QStringList questions_;
    bool questionAnswer_ = false;
};

// An edited grid is saved only once the user says so, and then as it stands; a grid as read
// asks nothing.
TEST_F(SaveButtonTest, AnEditedGridAsksFirst) {
    answer_ = dir_.filePath("FP500-600.LOG");
    form_->saveToFile();
    EXPECT_TRUE(questions_.isEmpty());
    // The save above has just written an export here. Other contents are put in its place so that
    // a refused save can be told from one that wrote.
    put(answer_, "old contents");
    const std::vector<ZRow> rows = form_->table().rows();
    // One edit in each of two rows makes the count of 2 in the question. The export pads the
    // number to eight digits, so 12345 appears as 00012345 behind the row's 0001.
    form_->table().setField(rows[0].id, ZColumn::Gpn, 12345);
    form_->table().setField(rows[1].id, ZColumn::Ds, QByteArray("FORGED"));

    questionAnswer_ = false;
    form_->saveToFile();
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_EQ(questions_[0], QStringLiteral("Ο πίνακας έχει 2 χειροκίνητες αλλαγές· θα "
                                            "αποθηκευτούν όπως φαίνονται. Συνέχεια;"));
    EXPECT_EQ(contents(answer_), QByteArray("old contents")) << "«Όχι» saves nothing";

    questionAnswer_ = true;
    form_->saveToFile();
    // An earlier answer is not kept: the same edits are asked about again at the next save.
    EXPECT_EQ(questions_.size(), 2);
    EXPECT_EQ(contents(answer_), exportZTable(form_->table()));
    EXPECT_TRUE(contents(answer_).contains(" 0001 00012345 ")) << "the grid as it stands";
    EXPECT_TRUE(contents(answer_).contains(" FORGED "));
}

// The question itself: a message box with «Ναι» and «Όχι», «Όχι» the default.
TEST(SaveQuestion, AsksWithYesAndNo) {
    for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
        QString seen;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        // runQuestionDialog() does not return until the box is answered, so the click has to come
        // from a timer that fires inside the box's own event loop.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks that come before the box is on the screen are passed over; the next one looks
            // again 5 ms later.
            if (!box || !box->isVisible()) return;
            // Stopped before the click, so that no later tick touches a box that is closing.
            watch.stop();
            seen = box->text();
            defaultButton = box->standardButton(box->defaultButton());
            box->button(button)->click();
        });
        watch.start();
        const QString question = saveEditedQuestion(3);
        EXPECT_EQ(runQuestionDialog(nullptr, question), button == QMessageBox::Yes);
        EXPECT_EQ(seen, question);
        EXPECT_EQ(defaultButton, QMessageBox::No);
    }
    // One change takes the singular wording throughout, not just another number.
    EXPECT_EQ(saveEditedQuestion(1),
              "Ο πίνακας έχει 1 χειροκίνητη αλλαγή· θα αποθηκευτεί όπως φαίνεται. Συνέχεια;");
}

TEST_F(SaveButtonTest, WritesTheExportToTheChosenFile) {
    answer_ = dir_.filePath("FP500-600.LOG");
    // The old 1000 bytes are longer than the export's 248, so a tail left behind would change both
    // the contents and the size.
    put(answer_, QByteArray(1000, 'o'));
    form_->saveToFile();
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], std::make_pair(QStringLiteral("."), QStringLiteral("FP500-600.LOG")));
    EXPECT_EQ(contents(answer_), exportZTable(form_->table()));
    // Each row is exported as 124 bytes, line end included.
    EXPECT_EQ(contents(answer_).size(), 2 * 124);
    EXPECT_EQ(form_->controls().grid->currentIndex().row(), 1)
        << "the export leaves the last row current";
}

TEST_F(SaveButtonTest, CancellingLeavesTheFileUntouched) {
    const QString path = dir_.filePath("FP500-600.LOG");
    put(path, "old contents");
    answer_.clear();
    form_->saveToFile();
    EXPECT_EQ(asked_.size(), 1u);
    EXPECT_EQ(contents(path), QByteArray("old contents"));
}

// An empty grid has nothing to save: the action is disabled and no file is touched.
TEST_F(SaveButtonTest, AnEmptyGridSavesNothing) {
    EXPECT_TRUE(form_->controls().saveAction->isEnabled());
    // Closing and reopening the table leaves it without rows, and the action and button must
    // follow by themselves.
    form_->table().close();
    form_->table().open();
    EXPECT_FALSE(form_->controls().saveAction->isEnabled());
    EXPECT_FALSE(form_->controls().saveButton->isEnabled());
    answer_ = dir_.filePath("x.LOG");
    put(answer_, "old contents");
    // Called directly, past the disabled action, so saveToFile() must itself stop at an empty
    // grid, before the dialog opens.
    form_->saveToFile();
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(contents(answer_), QByteArray("old contents"));
}

TEST_F(SaveButtonTest, TheChosenNameIsProposedUntilTheNextDeviceSelection) {
    answer_ = dir_.filePath("mine.txt");
    form_->saveToFile();
    form_->saveToFile();
    ASSERT_EQ(asked_.size(), 2u);
    // What is proposed again is the whole chosen path, not just the file's name.
    EXPECT_EQ(asked_[1].second, answer_);
    selectAndWait(*form_);
    form_->saveToFile();
    EXPECT_EQ(asked_[2].second, QStringLiteral("FP500-600.LOG"));
}

TEST_F(SaveButtonTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
    answer_ = dir_.filePath("FP500-600.LOG");
    const QByteArray old(600, 'o');
    put(answer_, old);
    // Set up before the save, because saveToFile() waits in the error box until something presses
    // OK.
    ModalAnswer dialog(pressOk);
    {
        // The export of two rows takes 248 bytes, so it fails at 100; the old 600 bytes were
        // written before the limit.
        FileSizeLimit limit(100);
        form_->saveToFile();
    }
    ASSERT_TRUE(dialog.answered());
    EXPECT_EQ(dialog.seen().image, 4);  // the error icon
    EXPECT_TRUE(dialog.seen().text.contains(answer_));
    // saveFailedText() with an empty reason is the bare message; a longer text shows that the
    // system's reason was added.
    EXPECT_GT(dialog.seen().text.size(), saveFailedText(answer_, {}).size());
    EXPECT_EQ(contents(answer_), old);
}

}  // namespace

namespace {

// Opens the editor of `column` on the current row and types `text` without leaving the cell.
QLineEdit* typeWithoutLeaving(ZGrid& grid, int column, const QString& text) {
    // Only the column changes; the current row stays, so the caller picks the row first.
    grid.setCurrentIndex(grid.model()->index(grid.currentIndex().row(), column));
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    // The grid may hold line edits that are hidden; only the visible one is the open editor. If
    // none opened, the result is null, which callers must check.
    for (QLineEdit* child : grid.findChildren<QLineEdit*>())
        if (child->isVisible()) editor = child;
    // Setting the text sends no Enter or Tab, so the value stays in the editor and has not reached
    // the table.
    if (editor) editor->setText(text);
    return editor;
}

TEST_F(SaveButtonTest, AnEditNotYetPostedIsSavedAsTheGridShowsIt) {
    // The window has to be really shown: the helper above recognises the editor by its visibility.
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ZGrid& grid = *form_->controls().grid;
    // Rows count from 0 here, so this is the second row, found again below as rows()[1].
    grid.goToRow(1);
    ASSERT_NE(typeWithoutLeaving(grid, ZColumn::Gpn, QStringLiteral("4242")), nullptr);

    answer_ = dir_.filePath("FP500-600.LOG");
    questionAnswer_ = true;
    // The open editor must be posted before the changes are counted. Posted later, the grid would
    // still look as read, no question would come, and the file would lack 4242.
    form_->saveToFile();
    EXPECT_EQ(questions_.size(), 1) << "the edit posted counts";
    ASSERT_EQ(form_->table().rows().size(), 2u);
    EXPECT_EQ(form_->table().rows()[1].generalNumber, 4242);
    EXPECT_EQ(contents(answer_), exportZTable(form_->table()));
}

TEST_F(SaveButtonTest, ARowBeingAddedIsSavedToo) {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    ZGrid& grid = *form_->controls().grid;
    grid.goToRow(1);
    grid.setFocus();
    // Insert on the last row begins a new one; its Z number is typed but not confirmed when the
    // save starts.
    QTest::keyClick(&grid, Qt::Key_Insert);
    ASSERT_NE(typeWithoutLeaving(grid, ZColumn::Z, QStringLiteral("7")), nullptr);

    answer_ = dir_.filePath("FP500-600.LOG");
    questionAnswer_ = true;
    form_->saveToFile();
    EXPECT_EQ(questions_.size(), 1) << "a row added by hand is a change by hand";
    ASSERT_EQ(form_->table().rows().size(), 3u);
    EXPECT_EQ(form_->table().rows()[2].number, 7);
    EXPECT_EQ(contents(answer_), exportZTable(form_->table()));
    // Three rows of 124 bytes, 372 in all: the added row is exported like the others.
    EXPECT_EQ(contents(answer_).size(), 3 * 124);
}

}  // namespace

namespace {

// Reads `expected` bytes from a named pipe on a thread of its own, as `cat` on the other side
// would. It opens the pipe at once, for reading and writing, which never blocks on Linux, so a
// writer finds its reader there; it gives up after a few seconds so that a writer that never
// comes fails the test instead of hanging it.
class PipeReader {
  public:
    // The pipe is opened in the constructor, not on the thread, so a reader exists as soon as the
    // object does and a write may follow at once.
    PipeReader(const QString& path, qsizetype expected)
        : fd_(::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK)),
          thread_([this, expected, fd = fd_] {
              if (fd < 0) return;
              pollfd waiting{fd, POLLIN, 0};
              char buffer[4096];
              // Having the pipe open for writing too, this side never sees an end of file, so it
              // must count bytes to know when to stop. The 5000 ms apply to each wait, not to the
              // whole read.
              while (read_.size() < expected && ::poll(&waiting, 1, 5000) > 0) {
                  const ssize_t n = ::read(fd, buffer, sizeof buffer);
                  if (n > 0) read_.append(buffer, n);
              }
              ::close(fd);
          }) {}
    // Call it exactly once: destroying a thread that was not joined ends the program. The bytes
    // may be read only after the join, since until then the thread appends to them.
    QByteArray finish() {
        thread_.join();
        return read_;
    }

  private:
    int fd_;
    QByteArray read_;
    // Declared last because members are initialised in this order: the thread uses `read_` as soon
    // as it starts, so that must already be built.
    std::thread thread_;
};

bool isFifo(const QString& path) {
    struct stat info {};
    // lstat() does not follow links, so a symbolic link to a pipe gives false, as does a missing
    // path.
    return ::lstat(path.toLocal8Bit().constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

TEST(WriteTextFile, WritesThroughToANamedPipeAndLeavesItAPipe) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString link = dir.filePath("link.LOG");
    ASSERT_TRUE(QFile::link(fifo, link));
    // The second round goes through the link: the bytes must reach the pipe behind it, and both
    // the link and the pipe must remain what they were.
    for (const QString& path : {fifo, link}) {
        PipeReader reader(fifo, 3);
        QString reason;
        EXPECT_EQ(resultOf(writeTextFile(path, QByteArray("Z\r\n", 3)), &reason), WriteResult::Done)
            << reason.toStdString();
        EXPECT_EQ(reader.finish(), QByteArray("Z\r\n", 3));
        EXPECT_TRUE(isFifo(fifo)) << "the pipe was replaced by a file, written via "
                                  << path.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    // QDir::System is needed for the pipe to be listed at all; Qt leaves out such special files
    // otherwise.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{"link.LOG", "pipe"}));
}

TEST(WriteTextFile, RefusesANamedPipeWithNoReaderAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QString reason;
    // Run on another thread so that a write that blocks shows as a timeout. The future's
    // destructor waits for that thread, so a blocked write has to be released before the test can
    // leave. `reason` is read only after get(), when the thread is done with it.
    auto written = std::async(std::launch::async,
                              [&] { return resultOf(writeTextFile(fifo, "Z\r\n"), &reason); });
    if (written.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        PipeReader unblock(fifo, 3);  // lets the waiting open go on, so the test can end
        unblock.finish();
        FAIL() << "the write waited for a reader";
    }
    EXPECT_EQ(written.get(), WriteResult::NoReader);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(isFifo(fifo));
}

// Checks made before a long job: each bad destination is found, and nothing is left behind.
struct TargetCase {
    const char* legend;
    std::function<QString(const QDir&)> make;  // the destination, made inside a fresh folder
    WriteResult expected;
    rlim_t sizeLimit;  // files larger than this cannot be written; 0: no limit
};

// GoogleTest finds this by its name and prints the legend for a failing case instead of the
// struct's raw bytes.
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.legend;
}

class PreparedTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PreparedTarget, IsRefusedWithItsResultAndReasonLeavingNothingBehind) {
    const TargetCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = c.make(QDir(dir.path()));
    // Listed after make(), so the folder, file or pipe that the case itself puts in the way is not
    // taken for a leftover.
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    TextFileTarget target(path);
    QString reason;
    {
        // The limit starts only after the destination is made and ends before the checks. The
        // pointer stays null for cases with no limit.
        std::unique_ptr<FileSizeLimit> limit;
        if (c.sizeLimit > 0) limit = std::make_unique<FileSizeLimit>(c.sizeLimit);
        EXPECT_EQ(resultOf(target.prepare(), &reason), c.expected);
    }
    EXPECT_FALSE(reason.isEmpty());
    // `target` still lives here, so prepare() must have cleaned up by itself, not left it to the
    // destructor.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
              before);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, PreparedTarget,
    ::testing::Values(TargetCase{"a folder that does not exist",
                                 [](const QDir& dir) {
                                     return dir.filePath("no/such/folder/out.LOG");
                                 },
                                 WriteResult::OpenFailed, 0},
                      TargetCase{"a regular file where the folder should be",
                                 [](const QDir& dir) {
                                     put(dir.filePath("file"), "x");
                                     return dir.filePath("file/out.LOG");
                                 },
                                 WriteResult::OpenFailed, 0},
                      TargetCase{"a folder as the file",
                                 [](const QDir& dir) {
                                     dir.mkdir("folder");
                                     return dir.filePath("folder");
                                 },
                                 WriteResult::OpenFailed, 0},
                      TargetCase{"a named pipe that no process reads",
                                 [](const QDir& dir) {
                                     const QString fifo = dir.filePath("pipe");
                                     ::mkfifo(fifo.toLocal8Bit().constData(), 0600);
                                     return fifo;
                                 },
                                 WriteResult::NoReader, 0},
                      TargetCase{"a disk without room for the probe",
                                 [](const QDir& dir) { return dir.filePath("out.LOG"); },
                                 WriteResult::WriteFailed, TextFileTarget::ProbeBytes / 2}));

// Preparing may try the destination but must not show: the 300 old bytes and the single directory
// entry are the same before write(). Afterwards the three new bytes are the whole file.
TEST(TextFileTarget, APreparedFileIsLeftAsItWasUntilTheWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.LOG");
    const QByteArray old(300, 'o');
    put(path, old);
    TextFileTarget target(path);
    QString reason;
    ASSERT_EQ(resultOf(target.prepare(), &reason), WriteResult::Done) << reason.toStdString();
    EXPECT_EQ(contents(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.LOG"});
    EXPECT_EQ(resultOf(target.write("Z\r\n"), &reason), WriteResult::Done) << reason.toStdString();
    EXPECT_EQ(contents(path), "Z\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.LOG"});
}

// A pipe's reader is there when the job begins; the pipe stays open, so the reader does not see
// its end before the bytes come.
TEST(TextFileTarget, APreparedPipeIsHeldOpenAndWrittenThrough) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Opened before prepare(), which would otherwise answer NoReader. Without blocking, a read end
    // opens at once even though nobody writes yet.
    const int reader = ::open(fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TextFileTarget target(fifo);
    QString reason;
    ASSERT_EQ(resultOf(target.prepare(), &reason), WriteResult::Done) << reason.toStdString();
    char byte = 0;
    // On an empty pipe, read() gives 0 when no writer has it open, but -1 with EAGAIN when one
    // does. The latter shows that prepare() kept its end open.
    EXPECT_EQ(::read(reader, &byte, 1), -1) << "no end of file while the job runs";
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_EQ(resultOf(target.write("Z\r\n"), &reason), WriteResult::Done) << reason.toStdString();
    char bytes[8] = {};
    EXPECT_EQ(::read(reader, bytes, sizeof bytes), 3);
    EXPECT_EQ(QByteArray(bytes, 3), "Z\r\n");
    // `target` has not been destroyed yet, so the end of file shows that write() itself closed the
    // pipe.
    EXPECT_EQ(::read(reader, bytes, sizeof bytes), 0) << "the end once written";
    ::close(reader);
    EXPECT_TRUE(isFifo(fifo));
}

// A character device is accepted by both steps, and its path must still exist after the write.
TEST(TextFileTarget, ADeviceIsWrittenThrough) {
    TextFileTarget target(QStringLiteral("/dev/null"));
    EXPECT_EQ(resultOf(target.prepare()), WriteResult::Done);
    EXPECT_EQ(resultOf(target.write("Z\r\n")), WriteResult::Done);
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).exists());
}

}  // namespace
