#include "common/WriteTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace korvalen {

namespace {

const QString NoReaderReason = QStringLiteral("no process reads the named pipe");

// Writes all of `text` to an open unbuffered `file`, so that every failed write is seen here
// with its reason.
WriteResult writeAll(QFileDevice& file, const QByteArray& text) {
    for (qint64 written = 0; written < text.size();) {
        const qint64 count = file.write(text.constData() + written, text.size() - written);
        if (count <= 0) return WriteResult::WriteFailed;
        written += count;
    }
    return WriteResult::Done;
}

// Opens `file` unbuffered and writes all of `text`: a failure in a buffered flush would go
// unnoticed by QSaveFile::commit(), which would then put a cut file in place.
WriteResult openAndWriteAll(QFileDevice& file, const QByteArray& text) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return WriteResult::OpenFailed;
    return writeAll(file, text);
}

// A device or a pipe takes the bytes as they come: it has no old content to keep, and replacing
// it with a regular file would destroy the node. A pipe is opened without waiting: with no reader
// the open would wait for one for ever.
WriteResult openThrough(QFile& file, const QString& fileName, QString* errorText) {
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(fileName);
    const int descriptor = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        struct stat status {};
        if (error == ENXIO && ::stat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode)) {
            if (errorText) *errorText = NoReaderReason;
            return WriteResult::NoReader;
        }
        if (errorText) *errorText = QString::fromLocal8Bit(std::strerror(error));
        return WriteResult::OpenFailed;
    }
    // Blocking again: a reader that takes its time still gets every byte.
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(descriptor, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        if (errorText) *errorText = file.errorString();
        return WriteResult::OpenFailed;
    }
    return WriteResult::Done;
#else
    file.setFileName(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return WriteResult::Done;
    if (errorText) *errorText = file.errorString();
    return WriteResult::OpenFailed;
#endif
}

WriteResult writeOpenThrough(QFile& file, const QByteArray& text, QString* errorText) {
    const WriteResult result = writeAll(file, text);
    if (errorText) *errorText = result == WriteResult::Done ? QString() : file.errorString();
    file.close();
    return result;
}

// QFileInfo follows symlinks, so a link to a device is a device.
bool isWrittenThrough(const QString& fileName) {
    const QFileInfo target(fileName);
    return target.exists() && !target.isFile() && !target.isDir();
}


// The write, its failure's reason in `errorText`.
WriteResult writeWhole(const QString& fileName, const QByteArray& text, QString* errorText) {
    if (isWrittenThrough(fileName)) {
        QFile file;
        if (const WriteResult opened = openThrough(file, fileName, errorText);
            opened != WriteResult::Done)
            return opened;
        return writeOpenThrough(file, text, errorText);
    }

    QSaveFile file(fileName);
    // Never fall back to writing over the old file in place: a failure would leave it mixed.
    file.setDirectWriteFallback(false);
    if (const WriteResult result = openAndWriteAll(file, text); result != WriteResult::Done) {
        if (errorText) *errorText = file.errorString();
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        if (errorText) *errorText = file.errorString();
        return WriteResult::CommitFailed;
    }
    if (errorText) errorText->clear();
    return WriteResult::Done;
}

WriteOutcome outcomeOf(WriteResult result, const QString& reason) {
    if (result == WriteResult::Done) return {};
    return unexpected(WriteFailure{result, reason});
}

}  // namespace

WriteOutcome writeTextFile(const QString& fileName, const QByteArray& text) {
    QString reason;
    const WriteResult result = writeWhole(fileName, text, &reason);
    return outcomeOf(result, reason);
}

TextFileTarget::TextFileTarget(const QString& fileName) : fileName_(fileName) {}

TextFileTarget::~TextFileTarget() = default;

WriteOutcome TextFileTarget::prepare() {
    through_.reset();
    QString reason;
    if (isWrittenThrough(fileName_)) {
        auto file = std::make_unique<QFile>();
        const WriteResult opened = openThrough(*file, fileName_, &reason);
        if (opened == WriteResult::Done) through_ = std::move(file);
        return outcomeOf(opened, reason);
    }
    // The temporary file the real write would make, in the same place, written and thrown away.
    QSaveFile probe(fileName_);
    probe.setDirectWriteFallback(false);
    const WriteResult result = openAndWriteAll(probe, QByteArray(ProbeBytes, '\0'));
    if (result != WriteResult::Done) reason = probe.errorString();
    probe.cancelWriting();
    return outcomeOf(result, reason);
}

WriteOutcome TextFileTarget::write(const QByteArray& text) {
    if (!through_) return writeTextFile(fileName_, text);
    const std::unique_ptr<QFile> file = std::move(through_);
    QString reason;
    const WriteResult result = writeOpenThrough(*file, text, &reason);
    return outcomeOf(result, reason);
}

}  // namespace korvalen
