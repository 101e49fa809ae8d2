/*
 * Runs archive requests on a thread of their own and brings the answers back to the session's
 * thread. Each request wraps its work in a job and gives it to ask, which queues the job together
 * with the location set at that moment. On the archive's thread the worker takes that location,
 * opens the archive if the job needs it, and runs the job; the result is queued back to the
 * session, which calls the callback. The jobs run one after another in the order asked, so the
 * worker's location and open archive need no lock.
 */
#include "ui/ArchiveSession.h"

#include <QThread>
#include <memory>

#include "archive/Archive.h"
#include "archive/ArchiveComparison.h"
#include "archive/ReadDigest.h"

namespace korvalen {

ArchiveFault archiveOffFault() {
    return {ArchiveFaultKind::Failed,
            QStringLiteral("Το αρχείο αναγνώσεων είναι κλειστό από τις ρυθμίσεις.")};
}

// The side of an ArchiveSession that lives on the archive's thread: it owns the archive.
class ArchiveWorker : public QObject {
  public:
    // Called before each job. An unchanged location keeps the open archive; a changed one only
    // closes it, and the next call of archive() opens the new one.
    void setLocation(const QString& location) {
        if (location == location_) return;
        archive_.reset();
        location_ = location;
    }

    // The archive, opened at its first use.
    ArchiveResult<Archive*> archive() {
        if (archive_) return archive_.get();
        // An empty location is how the settings turn the archive off, so it gives a fault and
        // opens nothing.
        if (location_.isEmpty()) return unexpected(archiveOffFault());
        auto opened = Archive::open(location_);
        if (!opened) return unexpected(opened.error());
        // Set only after a successful open: after a failure archive_ stays empty and the next
        // request tries to open it again.
        archive_ = std::move(*opened);
        return archive_.get();
    }

    // Stores a read unless one of the same serial number already has the same image digest; then
    // the report carries that archived read instead. A fault in any step before the store ends the
    // call with nothing stored.
    ArchiveStoreReport store(const ReadToStore& read) {
        ArchiveStoreReport report;
        auto archive = this->archive();
        if (!archive) {
            report.fault = archive.error();
            return report;
        }
        // The latest read before this one is looked at first: once stored, this one is the latest.
        const QString serialNumber = serialKey(read.serialNumber);
        auto reads = (*archive)->readsOf(serialNumber);
        if (!reads) {
            report.fault = reads.error();
            return report;
        }
        const QString imageSha256 = sha256Hex(read.image);
        for (const ReadSummary& archived : *reads)
            if (archived.imageSha256 == imageSha256) {
                report.alreadyArchived = archived;
                return report;
            }
        // NotFound is no fault here: the printer has no read yet, and the store goes on with
        // earlier and earlierRead unset.
        auto latest = (*archive)->latestRead(serialNumber);
        if (latest) {
            auto earlier = (*archive)->loadRead(latest->id);
            if (!earlier) {
                report.fault = earlier.error();
                return report;
            }
            report.earlier = *latest;
            report.earlierRead = std::move(*earlier);
        } else if (latest.error().kind != ArchiveFaultKind::NotFound) {
            report.fault = latest.error();
            return report;
        }
        // When the store fails, earlier and earlierRead can still be filled beside the fault, so
        // only stored tells that the read was kept.
        auto stored = (*archive)->store(read);
        if (stored)
            report.stored = *stored;
        else
            report.fault = stored.error();
        return report;
    }

    // Loads each read whole and compares it with the one listed before it, holding just that one
    // in memory. This relies on readsOf listing the oldest read first. One read that fails to load
    // fails the whole list.
    ArchiveResult<std::vector<ArchiveReadLine>> readLines(const QString& serialNumber) {
        auto archive = this->archive();
        if (!archive) return unexpected(archive.error());
        auto reads = (*archive)->readsOf(serialNumber);
        if (!reads) return unexpected(reads.error());
        std::vector<ArchiveReadLine> lines;
        std::optional<ArchivedRead> before;
        for (const ReadSummary& read : *reads) {
            // Both ends count: firstZ 5 and lastZCovered 12 give 12 - 5 + 1 = 8. With firstZ 0
            // nothing is added, so a read with both at 0 counts 0. The first read listed keeps
            // these starting values, having none before it.
            ArchiveReadLine line{
                read, read.lastZCovered - read.firstZ + (read.firstZ > 0), {}, read.firstZ};
            auto whole = (*archive)->loadRead(read.id);
            if (!whole) return unexpected(whole.error());
            if (before) {
                line.firstZRead = std::max(read.firstZ, firstZNotTakenFrom(*whole, *before));
                // With lastZCovered 120 after 112 this gives 8; 110 after 112 gives 0, not -2.
                line.newZ = std::max(0, read.lastZCovered - before->content.lastZCovered());
                line.differences = differencesFrom(*before, *whole);
            }
            // Moved only after the line is worked out, since the comparison above needs both
            // reads.
            before = std::move(*whole);
            lines.push_back(line);
        }
        return lines;
    }

    // Finds the latest summary, then loads the read by its id; a fault of either step is returned
    // as it is.
    ArchiveResult<ArchivedRead> latestOf(const QString& serialNumber) {
        auto archive = this->archive();
        if (!archive) return unexpected(archive.error());
        auto latest = (*archive)->latestRead(serialNumber);
        if (!latest) return unexpected(latest.error());
        return (*archive)->loadRead(latest->id);
    }

    void release() { archive_.reset(); }

  private:
    // The Z reports of `later` that read otherwise in `earlier`. A read of the new Z reports only
    // covers part of the memory: the earlier reports it did not read again are not differences.
    static int differencesFrom(const ArchivedRead& earlier, const ArchivedRead& later) {
        const ZComparison comparison = compareWithArchived(earlier, rowsOfRead(later.content));
        const std::int32_t firstRead = later.content.firstZ();
        int count = 0;
        // With a later read that starts at Z 50, a Missing at Z 12 is skipped and one at Z 60
        // counts. Other kinds count at any Z.
        for (const ZDifference& difference : comparison.differences)
            if (!(difference.kind == ZDifferenceKind::Missing && difference.z < firstRead)) ++count;
        return count;
    }

    QString location_;
    std::unique_ptr<Archive> archive_;
};

ArchiveSession::ArchiveSession(QObject* parent)
    : QObject(parent), thread_(new QThread), worker_(new ArchiveWorker) {
    thread_->setObjectName(QStringLiteral("archive"));
    // Qt does not move an object that has a parent, so the worker is made without one and the
    // destructor deletes it.
    worker_->moveToThread(thread_);
    // The connection is closed on the thread that opened it, once its last request ended.
    connect(
        thread_, &QThread::finished, worker_, [worker = worker_] { worker->release(); },
        Qt::DirectConnection);
    thread_->start();
}

ArchiveSession::~ArchiveSession() {
    // Queued behind the requests asked before: a read on its way to the archive is stored.
    QMetaObject::invokeMethod(
        worker_, [thread = thread_] { thread->quit(); }, Qt::QueuedConnection);
    // Returns once the queued jobs have run and the archive is closed, so deleting the worker from
    // this thread meets no running job. Answers still queued to the session are dropped with it,
    // and their callbacks do not run.
    thread_->wait();
    delete worker_;
    delete thread_;
}

template <class T>
void ArchiveSession::ask(QObject* context, std::function<T(ArchiveWorker&)> job,
                         std::function<void(const T&)> deliver) {
    // The answer goes through the session, which outlives every job of its thread; whether the
    // context is still there is asked on the context's own thread.
    QPointer<QObject> receiver(context);
    // The location is copied now, so a later setLocation does not change requests already queued.
    // The callback runs on the session's thread, so the context must live there too; a null
    // context gets no answer.
    QMetaObject::invokeMethod(
        worker_,
        [session = this, worker = worker_, job = std::move(job), deliver = std::move(deliver),
         receiver, location = location_] {
            worker->setLocation(location);
            T value = job(*worker);
            QMetaObject::invokeMethod(
                session,
                [deliver, receiver, value = std::move(value)] {
                    if (receiver) deliver(value);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Takes effect with the next request. Text of blanks alone becomes empty and so turns the archive
// off.
void ArchiveSession::setLocation(const QString& locationText) {
    location_ = locationText.trimmed();
}

// The job holds its own copy of the read. readStored is emitted before the answer is given, and
// not for a read that was already archived.
void ArchiveSession::storeRead(const ReadToStore& read, QObject* context,
                               std::function<void(const ArchiveStoreReport&)> answer) {
    QPointer<ArchiveSession> self(this);
    ask<ArchiveStoreReport>(
        context, [read](ArchiveWorker& worker) { return worker.store(read); },
        [self, answer = std::move(answer)](const ArchiveStoreReport& report) {
            if (self && report.stored) emit self->readStored();
            answer(report);
        });
}

// The lambda names its return type because its returns differ in type, which deduction would
// refuse.
void ArchiveSession::listPrinters(QObject* context, Answer<std::vector<PrinterSummary>> answer) {
    ask<ArchiveResult<std::vector<PrinterSummary>>>(
        context,
        [](ArchiveWorker& worker) -> ArchiveResult<std::vector<PrinterSummary>> {
            auto archive = worker.archive();
            if (!archive) return unexpected(archive.error());
            return (*archive)->printers();
        },
        std::move(answer));
}

void ArchiveSession::listReads(const QString& serialNumber, QObject* context,
                               Answer<std::vector<ArchiveReadLine>> answer) {
    ask<ArchiveResult<std::vector<ArchiveReadLine>>>(
        context, [serialNumber](ArchiveWorker& worker) { return worker.readLines(serialNumber); },
        std::move(answer));
}

void ArchiveSession::loadRead(qint64 readId, QObject* context, Answer<ArchivedRead> answer) {
    ask<ArchiveResult<ArchivedRead>>(
        context,
        [readId](ArchiveWorker& worker) -> ArchiveResult<ArchivedRead> {
            auto archive = worker.archive();
            if (!archive) return unexpected(archive.error());
            return (*archive)->loadRead(readId);
        },
        std::move(answer));
}

void ArchiveSession::latestRead(const QString& serialNumber, QObject* context,
                                Answer<ReadSummary> answer) {
    ask<ArchiveResult<ReadSummary>>(
        context,
        [serialNumber](ArchiveWorker& worker) -> ArchiveResult<ReadSummary> {
            auto archive = worker.archive();
            if (!archive) return unexpected(archive.error());
            return (*archive)->latestRead(serialNumber);
        },
        std::move(answer));
}

// Finding and loading are one job, so no other request of this session can store a read between
// the two.
void ArchiveSession::loadLatestRead(const QString& serialNumber, QObject* context,
                                    Answer<ArchivedRead> answer) {
    ask<ArchiveResult<ArchivedRead>>(
        context, [serialNumber](ArchiveWorker& worker) { return worker.latestOf(serialNumber); },
        std::move(answer));
}

}  // namespace korvalen
