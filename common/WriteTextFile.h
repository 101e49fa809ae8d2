#pragma once

#include <QByteArray>
#include <QString>

// Results of WriteTextFile: 0 when the text was written, a negative value when it was not.
enum WriteTextFileResult : int {
    wtfDone = 0,
    wtfOpenFailed = -1,    // the new file could not be created next to the target
    wtfWriteFailed = -2,   // writing the bytes failed
    wtfCommitFailed = -3,  // the finished file could not take the place of the old one
};

// Writes `text` as the whole content of the file `fileName`. The file is replaced atomically:
// until the new content is complete on disk, an old file of that name stays as it was; after a
// failure it is untouched. `errorText`, when given, receives the system's reason for a failure.
int WriteTextFile(const QString& fileName, const QByteArray& text, QString* errorText = nullptr);
