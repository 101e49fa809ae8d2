#include "common/WriteTextFile.h"

#include <QSaveFile>

int WriteTextFile(const QString& fileName, const QByteArray& text, QString* errorText) {
    QSaveFile file(fileName);
    // Never fall back to writing over the old file in place: a failure would leave it mixed.
    file.setDirectWriteFallback(false);
    const auto fail = [&](int code) {
        if (errorText) *errorText = file.errorString();
        file.cancelWriting();
        return code;
    };
    // Unbuffered, so that every failed write is seen here with its reason: a failure in a
    // buffered flush would go unnoticed by commit(), which would then put a cut file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(wtfOpenFailed);
    for (qint64 written = 0; written < text.size();) {
        const qint64 count = file.write(text.constData() + written, text.size() - written);
        if (count <= 0) return fail(wtfWriteFailed);
        written += count;
    }
    if (!file.commit()) {
        if (errorText) *errorText = file.errorString();
        return wtfCommitFailed;
    }
    if (errorText) errorText->clear();
    return wtfDone;
}
