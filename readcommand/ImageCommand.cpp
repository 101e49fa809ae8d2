#include "readcommand/ImageCommand.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "casio/PrinterTypes.h"
#include "common/DateTime.h"
#include "common/PrintableText.h"
#include "readout/AuditReport.h"
#include "readout/EarlierFileLoad.h"
#include "readout/ImageReplay.h"
#include "readcommand/ReadCommand.h"
#include "readout/ZCompare.h"
#include "readout/ZTable.h"

namespace korvalen {

namespace {

// A sentence may quote a file's text (a header, a name): escaped, it stays one line.
void printError(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "error: %s\n", printableText(text).toUtf8().constData());
    std::fflush(stream);
}

QString zLine(const ZRow& row) {
    const QString date = row.zdate == 0
                             ? QStringLiteral("no date")
                             : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), row.zdate);
    return QStringLiteral("%1 (%2)").arg(row.z).arg(date);
}

}  // namespace

bool ReadEvidence::prepare(const ReadOptions& options, std::FILE* messages) {
    QString error;
    if (!options.fromImage.isEmpty()) {
        replayed_ = loadImage(options.fromImage, &error);
        if (!replayed_) {
            printError(messages, error);
            return false;
        }
    }
    if (!options.compareFile.isEmpty()) {
        earlier_ = loadEarlierFile(options.compareFile, &error);
        if (!earlier_) {
            printError(messages, error);
            return false;
        }
    }
    if (!options.signingKey.isEmpty()) {
        signingKey_ = SigningKey::load(options.signingKey, &error);
        if (!signingKey_) {
            printError(messages, error);
            return false;
        }
    }
    return true;
}

void ReadEvidence::adjust(ReadOptions& options) const {
    if (!replayed_) return;
    options.model = imagePrinterType(*replayed_);
    options.port = replayed_->header.port;
}

void ReadEvidence::attach(FiscalMemoryDevice& device, const ReadOptions& options) {
    if (options.imageFile.isEmpty()) return;
    recorder_ = std::make_unique<ImageRecorder>();
    recorder_->start();
    device.setRecorder(recorder_.get());
}

bool ReadEvidence::seal(const PrinterStatus& printer, const ReadOptions& options, QString* error) {
    if (!recorder_ || sealed_) return true;
    sealed_ = true;
    recorder_->finish();
    ImageHeader& header = recorder_->image().header;
    header.programVersion = QStringLiteral(KORVALEN_VERSION);
    header.printerType = printerTypeKey(options.model);
    header.serialNumber = printer.serialNumber;
    header.lastZ = printer.lastZ;
    header.port = options.port;
    if (signingKey_ && !recorder_->image().sign(*signingKey_)) {
        if (error) *error = QStringLiteral("cannot sign the image with %1").arg(options.signingKey);
        return false;
    }
    return true;
}

QString ReadEvidence::imageSha256() const {
    if (recorder_ && sealed_) return recorder_->image().sha256();
    if (replayed_) return replayed_->sha256();
    return {};
}

QString ReadEvidence::imageSigner() const {
    if (recorder_ && sealed_) return recorder_->image().signerFingerprint();
    if (replayed_) return replayed_->signerFingerprint();
    return {};
}

DateTime ReadEvidence::readEnd() const {
    return replayed_ ? imageReadEnd(*replayed_) : now();
}

std::optional<QByteArray> ReadEvidence::imageBytes(const PrinterStatus& printer,
                                                  const ReadOptions& options, QString* error) {
    if (!recorder_) return QByteArray();
    if (!seal(printer, options, error)) return std::nullopt;
    return recorder_->image().toJson();
}

bool ReadEvidence::checkEarlierPrinter(const PrinterStatus& printer, const ReadOptions& options,
                                       std::FILE* messages) const {
    if (!earlier_) return true;
    const auto refusal = earlierPrinterRefusal(*earlier_, options.model, printer.serialNumber);
    if (refusal) printError(messages, *refusal);
    return !refusal;
}

std::optional<AuditComparison> ReadEvidence::auditComparison(const std::vector<ZRow>& rows) const {
    if (!earlier_) return std::nullopt;
    return makeAuditComparison(*earlier_, compareWithEarlier(earlier_->contents, rows));
}

std::optional<int> ReadEvidence::readUtcOffset() const {
    if (replayed_) return imageReadUtcOffset(*replayed_);
    return QDateTime::currentDateTime().offsetFromUtc();
}

ReadExitCode ReadEvidence::finish(const std::vector<ZRow>& rows, std::FILE* messages) {
    if (!earlier_) return ReadExitCode::Done;
    const ZComparison comparison = compareWithEarlier(earlier_->contents, rows);
    for (const ZDifference& difference : comparison.differences)
        std::fprintf(messages, "%s\n", differenceLine(difference).toUtf8().constData());
    std::fprintf(messages, "%s\n", comparisonSummary(comparison).toUtf8().constData());
    std::fflush(messages);
    return comparison.differences.empty() ? ReadExitCode::Done : ReadExitCode::Differs;
}

ReadExitCode verifyImageFile(const QString& fileName, std::FILE* out, std::FILE* messages) {
    QString error;
    const auto image = loadImage(fileName, &error);
    if (!image) {
        printError(messages, error);
        return ReadExitCode::BadInput;
    }
    ZTable table;
    if (replayImage(*image, table, nullptr, &error) != ReadResult::Done) {
        printError(messages, QStringLiteral("%1: %2").arg(fileName, error));
        return ReadExitCode::BadInput;
    }
    const std::vector<ZRow> rows = table.rows();
    const ImageHeader& header = image->header;
    // Every text of the header is the file's: escaped, so that none can pass for a line of ours.
    const auto shown = [](const QString& text) { return printableText(text); };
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
    std::fprintf(out, "%s\n", lines.join(u'\n').toUtf8().constData());
    std::fflush(out);
    return ReadExitCode::Done;
}

}  // namespace korvalen
