/*
 * Runs the archive's work on a thread of its own and hands the results to callbacks. A public
 * request wraps its work in a job, and ask() sends it to the ArchiveWorker together with the
 * location set at that moment. The worker opens the archive when a job first needs it and keeps it
 * for the next ones. Faults travel as values inside ArchiveResult, so a callback receives either
 * the data or the reason there is none.
 */
#include "visit/ArchiveSession.h"

#include <memory>

#include "archive/Archive.h"
#include "archive/ArchiveComparison.h"
#include "archive/ReadDigest.h"
#include "visit/ArchiveHandle.h"

namespace korvalen {

// The answer to requests made while the location is empty.
ArchiveFault archiveOffFault() {
    return {ArchiveFaultKind::Failed,
            QStringLiteral("Το αρχείο αναγνώσεων είναι κλειστό από τις ρυθμίσεις.")};
}

// The side of an ArchiveSession that lives on the archive's thread: it owns the archive.
class ArchiveWorker : public QObject {
  public:
    // Called before each job. The same location leaves the open archive alone; a different one
    // drops it, and the job's first use opens the new one.
    void setLocation(const QString& location) { handle_.setLocation(location); }

    // The archive, opened at its first use.
    ArchiveResult<Archive*> archive() { return handle_.archive(archiveOffFault()); }

    // Compares each read with the one before it in the order readsOf() gives, so the counts make
    // sense only with the older read first. Every read is loaded whole, and one that fails to load
    // fails the entire list.
    ArchiveResult<std::vector<ArchiveReadLine>> readLines(const QString& serialNumber) {
        auto archive = this->archive();
        if (!archive) return unexpected(archive.error());
        auto reads = (*archive)->readsOf(serialNumber);
        if (!reads) return unexpected(reads.error());
        std::vector<ArchiveReadLine> lines;
        std::optional<ArchivedRead> before;
        for (const ReadSummary& read : *reads) {
            // Both ends count: Z 5 to 9 is 9 - 5 + 1 = 5 reports. A firstZ of 0 adds no one, so 0
            // to 0 gives 0.
            ArchiveReadLine line{
                read, read.lastZCovered - read.firstZ + (read.firstZ > 0), {}, read.firstZ};
            auto whole = (*archive)->loadRead(read.id);
            if (!whole) return unexpected(whole.error());
            if (before) {
                // The start can only move up from the read's own firstZ, never below it.
                line.firstZRead = std::max(read.firstZ, firstZNotTakenFrom(*whole, *before));
                // After a read ending at Z 120, one ending at 123 has 3 new reports; one ending at
                // 118 has 0, not -2.
                line.newZ = std::max(0, read.lastZCovered - before->content.lastZCovered());
                line.differences = differencesFrom(*before, *whole);
            }
            // Moved only after the comparisons above are done with it. No more than two whole
            // reads are held at a time.
            before = std::move(*whole);
            lines.push_back(line);
        }
        return lines;
    }

    // Finding the latest read and loading it happen in one job, so no other request of this
    // session runs between the two steps.
    ArchiveResult<ArchivedRead> latestOf(const QString& serialNumber) {
        auto archive = this->archive();
        if (!archive) return unexpected(archive.error());
        auto latest = (*archive)->latestRead(serialNumber);
        if (!latest) return unexpected(latest.error());
        return (*archive)->loadRead(latest->id);
    }

    // Keeps the location, so a later use would open the archive again.
    void release() { handle_.release(); }

  private:
    // The Z reports of `later` that read otherwise in `earlier`. A read of the new Z reports only
    // covers part of the memory: the earlier reports it did not read again are not differences.
    static int differencesFrom(const ArchivedRead& earlier, const ArchivedRead& later) {
        const ZComparison comparison = compareWithArchived(earlier, rowsOfRead(later.content));
        const std::int32_t firstRead = later.content.firstZ();
        int count = 0;
        // If the later read starts at Z 101, a missing Z 50 is skipped but a missing Z 110 counts.
        // Differences of other kinds count whatever their Z.
        for (const ZDifference& difference : comparison.differences)
            if (!(difference.kind == ZDifferenceKind::Missing && difference.z < firstRead)) ++count;
        return count;
    }

    ArchiveHandle handle_;
};

// The connection is closed on the thread that opened it, once its last request ended.
ArchiveSession::ArchiveSession(QObject* parent)
    : QObject(parent),
      thread_(std::make_unique<WorkerThread<ArchiveWorker>>(this, std::make_unique<ArchiveWorker>(),
                                                            QStringLiteral("archive"))) {}

// The thread ends behind the requests asked before.
ArchiveSession::~ArchiveSession() = default;

template <class T>
void ArchiveSession::ask(QObject* context, std::function<T(ArchiveWorker&)> job,
                         std::function<void(const T&)> deliver) {
    // The location is copied into the job on the asking side, so the worker never reads location_
    // from its own thread. A request already asked keeps its location even if setLocation() is
    // called before it runs.
    thread_->ask<T>(
        context,
        [job = std::move(job), location = location_](ArchiveWorker& worker) {
            worker.setLocation(location);
            return job(worker);
        },
        std::move(deliver));
}

// Blank text becomes empty, which turns the archive off. Nothing reaches the worker yet: an
// archive already open stays open until the next request brings the new location.
void ArchiveSession::setLocation(const QString& locationText) {
    location_ = locationText.trimmed();
}

void ArchiveSession::listPrinters(QObject* context, Answer<std::vector<PrinterSummary>> answer) {
    ask<ArchiveResult<std::vector<PrinterSummary>>>(
        context,
        [](ArchiveWorker& worker) -> ArchiveResult<std::vector<PrinterSummary>> {
            auto archive = worker.archive();
            // The fault is wrapped again because the result types differ: one holds an Archive
            // pointer, the other the printers.
            if (!archive) return unexpected(archive.error());
            return (*archive)->printers();
        },
        std::move(answer));
}

void ArchiveSession::listReads(const QString& serialNumber, QObject* context,
                               Answer<std::vector<ArchiveReadLine>> answer) {
    // The serial number is captured by value, since the job runs after this call may have
    // returned.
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

// Answers with the summary alone; loadLatestRead() brings the content too.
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

void ArchiveSession::loadLatestRead(const QString& serialNumber, QObject* context,
                                    Answer<ArchivedRead> answer) {
    ask<ArchiveResult<ArchivedRead>>(
        context, [serialNumber](ArchiveWorker& worker) { return worker.latestOf(serialNumber); },
        std::move(answer));
}

}  // namespace korvalen
