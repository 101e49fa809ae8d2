/*
 * Collects a run's output files, stages their bytes and moves them into place together, with the
 * export going to a stream when no file was added for it. The order is add, then stage, then
 * handOver. An index of -1 marks an output that has no file, and the other indexes follow the
 * order of the add calls.
 */
#include "readcommand/RunOutputs.h"

#include <QStringList>

#include "readcommand/ReadPrinting.h"

namespace korvalen {

bool RunOutputs::add(const QString& fileName, QString& file, int& index) {
    file = fileName;
    index = count_++;
    const WriteOutcome added = outputs_.add(fileName);
    if (added) return true;
    printWriteFailure(messages_, fileName, added.error().result, added.error().reason);
    return false;
}

bool RunOutputs::stage(int index, const QString& fileName, const QByteArray& bytes) {
    // No file was added for this output, so there is nothing to stage and that counts as success;
    // callers may stage without asking first.
    if (index < 0) return true;
    const WriteOutcome staged = outputs_.stage(index, bytes);
    if (staged) return true;
    printWriteFailure(messages_, fileName, staged.error().result, staged.error().reason);
    return false;
}

ReadExitCode RunOutputs::handOver(const QByteArray& exportBytes) {
    committed_ = true;
    if (exportIndex_ < 0) {
        // A short count or a failed flush is a failure, since buffered bytes may meet their error
        // only when flushed. It returns before commit, so the staged files are not moved in.
        const bool written =
            std::fwrite(exportBytes.constData(), 1, std::size_t(exportBytes.size()),
                        exportStream_) == std::size_t(exportBytes.size()) &&
            std::fflush(exportStream_) == 0;
        if (!written) {
            committed_ = false;
            printLine(messages_, MessageKind::Error, QStringLiteral("cannot write the export"));
            return ReadExitCode::WriteFailed;
        }
    }
    const StagedOutputs::CommitReport report = outputs_.commit();
    if (report.result == WriteResult::Done) return ReadExitCode::Done;
    committed_ = !report.replaced.isEmpty();
    printWriteFailure(messages_, report.failedFile, report.result, report.reason);
    const auto named = [](const QStringList& files) {
        return files.isEmpty() ? QStringLiteral("none") : files.join(QStringLiteral(", "));
    };
    printLine(messages_, MessageKind::Error,
              QStringLiteral("replaced: %1; left as they were: %2")
                  .arg(named(report.replaced), named(report.untouched)));
    return ReadExitCode::WriteFailed;
}

}  // namespace korvalen
