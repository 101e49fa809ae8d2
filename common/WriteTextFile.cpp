#include "common/WriteTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvalen {

namespace {

// Opens `file` unbuffered and writes all of `text`, so that every failed write is seen here with
// its reason: a failure in a buffered flush would go unnoticed by QSaveFile::commit(), which
// would then put a cut file in place.
WriteResult openAndWriteAll(QFileDevice& file, const QByteArray& text) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return WriteResult::OpenFailed;
    for (qint64 written = 0; written < text.size();) {
        const qint64 count = file.write(text.constData() + written, text.size() - written);
        if (count <= 0) return WriteResult::WriteFailed;
        written += count;
    }
    return WriteResult::Done;
}

// A device or a pipe takes the bytes as they come: it has no old content to keep, and replacing
// it with a regular file would destroy the node.
WriteResult writeThrough(const QString& fileName, const QByteArray& text, QString* errorText) {
    QFile file(fileName);
    const WriteResult result = openAndWriteAll(file, text);
    if (errorText) *errorText = result == WriteResult::Done ? QString() : file.errorString();
    return result;
}

}  // namespace

WriteResult writeTextFile(const QString& fileName, const QByteArray& text, QString* errorText) {
    // QFileInfo follows symlinks, so a link to a device is written through to the device.
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile() && !target.isDir())
        return writeThrough(fileName, text, errorText);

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

}  // namespace korvalen
