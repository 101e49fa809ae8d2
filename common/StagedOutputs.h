#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "common/WriteTextFile.h"

namespace korvalen {

// The files one run hands over, written together or not at all. Each regular file's new content
// is made whole (written and flushed to disk) in a temporary file beside it first; only when
// every one is made are they moved into place, in the order they were added. Until then every
// destination keeps what it held. A device or a named pipe cannot be staged: it is written
// through once every regular file is staged and before any is moved, so that a failure there
// still leaves the regular files as they were.
class StagedOutputs {
  public:
    // What commit() did, for a message that names what was and was not replaced.
    struct CommitReport {
        WriteResult result = WriteResult::Done;
        QString failedFile;    // the destination whose write or move failed
        QString reason;        // the system's reason
        QStringList replaced;  // destinations that hold their new content
        QStringList untouched;  // destinations that still hold what they held
    };

    StagedOutputs();
    ~StagedOutputs();
    StagedOutputs(const StagedOutputs&) = delete;
    StagedOutputs& operator=(const StagedOutputs&) = delete;

    // Adds a destination and checks it before the run's long work, as TextFileTarget::prepare
    // does. Its index is the count of destinations added before it.
    WriteOutcome add(const QString& fileName);
    // Makes the new content of destination `index` whole beside it (a regular file), or keeps it
    // for commit() (a device or a pipe). On a failure nothing of it is left behind.
    WriteOutcome stage(int index, const QByteArray& content);
    // Writes the devices and pipes, then moves every staged file into place. Every destination
    // must have been staged.
    CommitReport commit();

  private:
    struct Output;
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace korvalen
