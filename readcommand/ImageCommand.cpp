/*
 * Prepares the files that a read's options name, and checks a fiscal memory image on its own.
 * loadReadInputs gathers the image to replay, the earlier file to compare with and the signing key
 * into one ReadInputs, or stops with a sentence. verifyImageFile loads an image, replays it and
 * prints a summary only when both succeed. Text taken from a file is escaped on its way to the
 * terminal.
 */
#include "readcommand/ImageCommand.h"

#include "casio/PrinterTypes.h"
#include "common/DateTime.h"
#include "common/PrintableText.h"
#include "readcommand/ReadCommand.h"
#include "readout/ImageReplay.h"

namespace korvalen {

namespace {

// A sentence may quote a file's text (a header, a name): escaped, it stays one line.
void printError(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "error: %s\n", printableText(text).toUtf8().constData());
    std::fflush(stream);
}

QString zLine(const ZRow& row) {
    // A `madeAt` of 0 means that the row has no date, and formatting it would show a date that the
    // printer never gave.
    const QString date = row.madeAt == 0
                             ? QStringLiteral("no date")
                             : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), row.madeAt);
    return QStringLiteral("%1 (%2)").arg(row.number).arg(date);
}

}  // namespace

// An empty option means that the input was not asked for, and its member stays as ReadInputs sets
// it up. The first file that fails ends the call, so the caller gets either every input asked for
// or none.
Expected<ReadInputs> loadReadInputs(const ReadOptions& options) {
    ReadInputs inputs;
    if (!options.fromImage.isEmpty()) {
        auto image = loadImage(options.fromImage);
        if (!image) return unexpected(image.error());
        inputs.replayed = std::move(*image);
    }
    if (!options.compareFile.isEmpty()) {
        auto earlier = loadEarlierFile(options.compareFile);
        if (!earlier) return unexpected(earlier.error());
        inputs.earlier = std::move(*earlier);
    }
    if (!options.signingKey.isEmpty()) {
        auto key = SigningKey::load(options.signingKey);
        if (!key) return unexpected(key.error());
        inputs.signingKey = std::move(*key);
    }
    return inputs;
}

ReadExitCode verifyImageFile(const QString& fileName, std::FILE* out, std::FILE* messages) {
    const auto image = loadImage(fileName);
    if (!image) {
        printError(messages, image.error());
        return ReadExitCode::BadInput;
    }
    // An image that loads may still not hold a complete read, so its transactions are replayed as
    // well; the Z rows shown below come from that replay and not from the header.
    const ReplayReport replay = replayImageRead(*image, nullptr);
    if (replay.result != ReadResult::Done) {
        printError(messages, QStringLiteral("%1: %2").arg(fileName, replay.failure));
        return ReadExitCode::BadInput;
    }
    const std::vector<ZRow>& rows = replay.rows;
    const ImageHeader& header = image->header;
    // Every text of the header is the file's: escaped, so that none can pass for a line of ours.
    const auto shown = [](const QString& text) { return printableText(text); };
    // The four times from the file go into a single arg() call, which fills its markers in one
    // pass: with chained calls a "%2" inside the first text would be taken for a marker. The first
    // and last rows are touched only when there are rows, since front() and back() of an empty
    // vector are undefined.
    QStringList lines;
    lines << QStringLiteral("image: %1").arg(shown(fileName))
          << QStringLiteral("format: %1 version %2")
                 .arg(QLatin1String(FiscalMemoryImage::FormatName))
                 .arg(image->version)
          << QStringLiteral("printer: %1 (%2)")
                 .arg(printerTypeName(imagePrinterType(*image)),
                      QString::fromLatin1(header.printerType))
          << QStringLiteral("serial number: %1").arg(escapedBytes(header.serialNumber))
          << QStringLiteral("last Z: %1").arg(header.lastZ)
          << (rows.empty() ? QStringLiteral("Z reports: none")
                           : QStringLiteral("Z reports: %1 to %2, %3 rows")
                                 .arg(zLine(rows.front()), zLine(rows.back()))
                                 .arg(rows.size()))
          << QStringLiteral("port: %1").arg(shown(header.port))
          << QStringLiteral("read: %1 to %2 (UTC %3 to %4)")
                 .arg(shown(header.startLocal), shown(header.endLocal), shown(header.startUtc),
                      shown(header.endUtc))
          << QStringLiteral("retransmissions: %1").arg(header.retransmissions)
          << QStringLiteral("transactions: %1").arg(image->transactions.size())
          << QStringLiteral("program: korvalen %1").arg(shown(header.programVersion))
          << QStringLiteral("sha256: %1").arg(image->sha256())
          << (image->signature ? QStringLiteral("signed by %1").arg(image->signerFingerprint())
                               : QStringLiteral("unsigned"));
    // The report goes out in one piece, after the last check that can fail, so `out` holds either
    // all of it or nothing.
    std::fprintf(out, "%s\n", lines.join(u'\n').toUtf8().constData());
    std::fflush(out);
    return ReadExitCode::Done;
}

}  // namespace korvalen
