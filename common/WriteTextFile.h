#pragma once

#include <QByteArray>
#include <QString>

namespace korvalen {

// Results of writeTextFile.
enum class WriteResult : int {
    Done = 0,
    OpenFailed = -1,    // the new file could not be created next to the target
    WriteFailed = -2,   // writing the bytes failed
    CommitFailed = -3,  // the finished file could not take the place of the old one
};

// Writes `text` as the whole content of the file `fileName`. The file is replaced atomically:
// until the new content is complete on disk, an old file of that name stays as it was; after a
// failure it is untouched. Anything that exists and is not a regular file (a device, a named
// pipe) is written through instead, as a shell redirection would. `errorText`, when given, receives the system's reason for a failure.
WriteResult writeTextFile(const QString& fileName, const QByteArray& text,
                          QString* errorText = nullptr);

}  // namespace korvalen
