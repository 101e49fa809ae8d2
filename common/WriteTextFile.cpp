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
    if (!file.open(QIODevice::WriteOnly)) return fail(wtfOpenFailed);
    if (file.write(text) != text.size()) return fail(wtfWriteFailed);
    if (!file.commit()) {
        if (errorText) *errorText = file.errorString();
        return wtfCommitFailed;
    }
    if (errorText) errorText->clear();
    return wtfDone;
}
