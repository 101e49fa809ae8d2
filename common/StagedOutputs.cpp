#include "common/StagedOutputs.h"

#include <QSaveFile>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace korvalen {

struct StagedOutputs::Output {
    explicit Output(const QString& fileName) : target(fileName) {}
    TextFileTarget target;
    bool throughDevice = false;  // a device or a named pipe, written through
    // The regular file's new content, whole in its temporary file until commit().
    std::unique_ptr<QSaveFile> staged;
    // A device's or a pipe's content, written at commit().
    std::optional<QByteArray> through;
};

namespace {

// Unbuffered writes, so that every failed one is seen here with its reason; then the bytes are
// put on the disk, so that the move into place has nothing left to fail on but the move.
WriteResult writeStaged(QSaveFile& file, const QByteArray& content) {
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return WriteResult::OpenFailed;
    for (qint64 written = 0; written < content.size();) {
        const qint64 count = file.write(content.constData() + written, content.size() - written);
        if (count <= 0) return WriteResult::WriteFailed;
        written += count;
    }
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0) return WriteResult::WriteFailed;
#endif
    return WriteResult::Done;
}

}  // namespace

StagedOutputs::StagedOutputs() = default;

// Staged files that were never committed are thrown away with their QSaveFile.
StagedOutputs::~StagedOutputs() = default;

WriteOutcome StagedOutputs::add(const QString& fileName) {
    outputs_.push_back(std::make_unique<Output>(fileName));
    Output& output = *outputs_.back();
    WriteOutcome prepared = output.target.prepare();
    output.throughDevice = output.target.writesThrough();
    return prepared;
}

WriteOutcome StagedOutputs::stage(int index, const QByteArray& content) {
    Output& output = *outputs_.at(std::size_t(index));
    if (output.throughDevice) {
        output.through = content;
        return {};
    }
    auto file = std::make_unique<QSaveFile>(output.target.fileName());
    const WriteResult result = writeStaged(*file, content);
    if (result != WriteResult::Done) {
        const QString reason = file->errorString();
        file->cancelWriting();
        return unexpected(WriteFailure{result, reason});
    }
    output.staged = std::move(file);
    return {};
}

StagedOutputs::CommitReport StagedOutputs::commit() {
    CommitReport report;
    for (const auto& output : outputs_) report.untouched << output->target.fileName();
    const auto fail = [&report](const Output& output, WriteResult result, const QString& reason) {
        report.result = result;
        report.failedFile = output.target.fileName();
        report.reason = reason;
        return report;
    };
    const auto done = [&report](const Output& output) {
        report.untouched.removeOne(output.target.fileName());
        report.replaced << output.target.fileName();
    };
    for (const auto& output : outputs_) {
        if (!output->throughDevice) continue;
        if (!output->through) return fail(*output, WriteResult::WriteFailed, "not made");
        // A device takes what it takes: it has no old content to keep.
        report.untouched.removeOne(output->target.fileName());
        const WriteOutcome written = output->target.write(*output->through);
        if (!written) return fail(*output, written.error().result, written.error().reason);
        report.replaced << output->target.fileName();
    }
    for (const auto& output : outputs_) {
        if (output->throughDevice) continue;
        if (!output->staged) return fail(*output, WriteResult::WriteFailed, "not made");
        const std::unique_ptr<QSaveFile> file = std::move(output->staged);
        if (!file->commit()) return fail(*output, WriteResult::CommitFailed, file->errorString());
        done(*output);
    }
    return report;
}

}  // namespace korvalen
