#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "common/Expected.h"

class QFile;

namespace korvalen {

// Results of writeTextFile and TextFileTarget.
enum class WriteResult : int {
    Done = 0,
    OpenFailed = -1,    // the new file could not be created next to the target
    WriteFailed = -2,   // writing the bytes failed
    CommitFailed = -3,  // the finished file could not take the place of the old one
    NoReader = -4,      // a named pipe that no process reads: nothing would take the bytes
};

// Why a write did not happen: its kind and the system's reason.
struct WriteFailure {
    WriteResult result = WriteResult::WriteFailed;
    QString reason;
};
// Done, or why not.
using WriteOutcome = Expected<void, WriteFailure>;

// Writes `text` as the whole content of the file `fileName`. The file is replaced atomically:
// until the new content is complete on disk, an old file of that name stays as it was; after a
// failure it is untouched. Anything that exists and is not a regular file (a device, a named
// pipe) is written through instead, as a shell redirection would; a named pipe that no process
// reads is refused at once instead of waiting for one.
WriteOutcome writeTextFile(const QString& fileName, const QByteArray& text);

// A file that a long job writes at its end, checked before the job begins so that a bad name
// costs nothing. prepare() finds out what writeTextFile would find: a regular file's folder must
// take a new file (a temporary one is written beside the target and removed), a device or a named
// pipe is opened then and kept open until write() (a pipe without a reader is refused at once).
class TextFileTarget {
  public:
    // What prepare() writes into its temporary file: a disk without this much room is full.
    static constexpr qint64 ProbeBytes = 64 * 1024;

    explicit TextFileTarget(const QString& fileName);
    ~TextFileTarget();
    TextFileTarget(const TextFileTarget&) = delete;
    TextFileTarget& operator=(const TextFileTarget&) = delete;

    WriteOutcome prepare();
    // Writes `text` as the whole content, as writeTextFile does; through the device or pipe that
    // prepare() opened, when it opened one.
    WriteOutcome write(const QByteArray& text);
    // True when prepare() opened a device or a named pipe that write() writes through.
    bool writesThrough() const { return through_ != nullptr; }
    const QString& fileName() const { return fileName_; }

  private:
    QString fileName_;
    std::unique_ptr<QFile> through_;
};

}  // namespace korvalen
