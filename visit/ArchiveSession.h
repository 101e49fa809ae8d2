#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "archive/ArchiveResult.h"
#include "archive/ArchivedRead.h"
#include "visit/WorkerThread.h"

namespace korvalen {

class ArchiveWorker;

// One line of a printer's reads as the archive dialog lists them: the read, the Z reports that
// were new since the read before it, and how many of the Z reports both read differ.
struct ArchiveReadLine {
    ReadSummary read;
    int newZ = 0;
    std::optional<int> differences;  // none for the printer's first read
    // The first Z report the read took from the printer: past the re-read overlap for a read of
    // the new Z reports built on the read before it, whose earlier reports it copied.
    std::int32_t firstZRead = 0;
};

// The archive of reads on a thread of its own (a WorkerThread), for the window's looks into it:
// its lists and its reads. A visit keeps its read on the device's thread, with a connection of
// its own. Its database connection is made, used and closed on that thread; its owner asks by
// values and hears back by values on its own thread, through the answer it gave with each request,
// so the window never waits on a disk or a server. An answer whose context object is gone by then
// is dropped. The archive opens at its first use and again after a failed open, so a fault that
// went away (a server back up) is not remembered.
class ArchiveSession : public QObject {
    Q_OBJECT

  public:
    template <class T>
    using Answer = std::function<void(const ArchiveResult<T>&)>;

    explicit ArchiveSession(QObject* parent = nullptr);
    // Lets every request asked so far end and closes the archive on its thread.
    ~ArchiveSession() override;

    // The archive at `locationText` (a file path or a postgresql:// address) from the next
    // request on; empty: none, every request then answers nothing to do.
    void setLocation(const QString& locationText);
    const QString& location() const { return location_; }
    bool on() const { return !location_.isEmpty(); }

    void listPrinters(QObject* context, Answer<std::vector<PrinterSummary>> answer);
    void listReads(const QString& serialNumber, QObject* context,
                   Answer<std::vector<ArchiveReadLine>> answer);
    void loadRead(qint64 readId, QObject* context, Answer<ArchivedRead> answer);
    // The printer's latest read; NotFound when the archive has none of it.
    void latestRead(const QString& serialNumber, QObject* context, Answer<ReadSummary> answer);
    // The printer's latest read whole; NotFound when the archive has none of it.
    void loadLatestRead(const QString& serialNumber, QObject* context, Answer<ArchivedRead> answer);

  signals:
    // A read was stored (told by whoever stored it): the archive's lists changed.
    void readStored();

  private:
    // Runs `job` on the archive's thread, then `deliver` with its value on this one.
    template <class T>
    void ask(QObject* context, std::function<T(ArchiveWorker&)> job,
             std::function<void(const T&)> deliver);

    QString location_;
    std::unique_ptr<WorkerThread<ArchiveWorker>> thread_;
};

// Off: the fault every request of a session without an archive answers.
ArchiveFault archiveOffFault();

}  // namespace korvalen
