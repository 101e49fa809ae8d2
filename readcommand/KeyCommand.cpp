/*
 * Has a new signing key pair written, then prints its two file names and fingerprint, or the
 * failure as one escaped line.
 */
#include "readcommand/KeyCommand.h"

#include "common/PrintableText.h"
#include "image/SigningKey.h"
#include "readcommand/ReadCommand.h"

namespace korvalen {

ReadExitCode makeKeyPair(const QString& fileName, std::FILE* out, std::FILE* messages) {
    const Expected<QString> fingerprint = writeNewKeyPair(fileName);
    if (!fingerprint) {
        std::fprintf(messages, "error: %s\n",
                     printableText(fingerprint.error()).toUtf8().constData());
        std::fflush(messages);
        return ReadExitCode::WriteFailed;
    }
    // Both values go through one arg call, so a "%2" inside the file name stays text instead of
    // taking the fingerprint.
    const QString lines = QStringLiteral("private key: %1\npublic key: %1.pub\nfingerprint: %2\n")
                              .arg(printableText(fileName), *fingerprint);
    std::fputs(lines.toUtf8().constData(), out);
    std::fflush(out);
    return ReadExitCode::Done;
}

}  // namespace korvalen
