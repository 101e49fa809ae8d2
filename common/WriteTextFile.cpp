#include "common/WriteTextFile.h"

#include <QSaveFile>

namespace korvalen {

WriteResult writeTextFile(const QString& fileName, const QByteArray& text, QString* errorText) {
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
