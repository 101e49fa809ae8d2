#include "common/WriteTextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvalen {

namespace {

// A device or a pipe takes the bytes as they come: it has no old content to keep, and replacing
// it with a regular file would destroy the node.
WriteResult writeThrough(const QString& fileName, const QByteArray& text, QString* errorText) {
    QFile file(fileName);
    const auto fail = [&](WriteResult code) {
        if (errorText) *errorText = file.errorString();
        return code;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(WriteResult::OpenFailed);
    for (qint64 written = 0; written < text.size();) {
        const qint64 count = file.write(text.constData() + written, text.size() - written);
        if (count <= 0) return fail(WriteResult::WriteFailed);
        written += count;
    }
    file.close();
    if (errorText) errorText->clear();
    return WriteResult::Done;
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
    const auto fail = [&](WriteResult code) {
        if (errorText) *errorText = file.errorString();
        file.cancelWriting();
        return code;
    };
    // Unbuffered, so that every failed write is seen here with its reason: a failure in a
    // buffered flush would go unnoticed by commit(), which would then put a cut file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(WriteResult::OpenFailed);
    for (qint64 written = 0; written < text.size();) {
        const qint64 count = file.write(text.constData() + written, text.size() - written);
        if (count <= 0) return fail(WriteResult::WriteFailed);
        written += count;
    }
    if (!file.commit()) {
        if (errorText) *errorText = file.errorString();
        return WriteResult::CommitFailed;
    }
    if (errorText) errorText->clear();
    return WriteResult::Done;
}

}  // namespace korvalen
