/*
 * Backs the replay, recording and comparison of fiscal memory images on the command line.
 * ReadEvidence carries the state through one read: prepare loads and checks the inputs, adjust and
 * makeReplayPort point the read at a replayed image, attach starts a recorder, seal closes the
 * recorded image, and finish writes it and compares the rows. That order matters, because seal
 * fixes what imageSha256 reports and what finish writes. loadEarlierFile and verifyImageFile keep
 * no such state; both judge an image by replaying it into a table.
 */
#include "readout/ImageCommand.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "device/FiscalMemoryDevice.h"
#include "casio/PrinterTypes.h"
#include "common/DateTime.h"
#include "common/WriteTextFile.h"
#include "image/ImagePort.h"
#include "readout/ImageReplay.h"
#include "readout/ReadCommand.h"
#include "readout/ZCompare.h"
#include "readout/ZTable.h"

namespace korvalen {

namespace {

// An earlier file is an export or an image: both far smaller than this.
constexpr qint64 MaxEarlierFileSize = FiscalMemoryImage::MaxFileSize;

void printError(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "error: %s\n", text.toUtf8().constData());
    std::fflush(stream);
}

std::optional<QByteArray> readSmallFile(const QString& fileName, QString* error) {
    const QFileInfo info(fileName);
    const auto fail = [&](const QString& text) -> std::optional<QByteArray> {
        if (error) *error = text;
        return std::nullopt;
    };
    if (!info.exists()) return fail(QStringLiteral("%1 does not exist").arg(fileName));
    if (!info.isFile()) return fail(QStringLiteral("%1 is not a regular file").arg(fileName));
    if (info.size() > MaxEarlierFileSize)
        return fail(
            QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(MaxEarlierFileSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString()));
    // Reads at most one byte past the limit: a file that grew after the size check stays bounded
    // in memory, yet comes back longer than the limit instead of cut to exactly that size.
    return file.read(MaxEarlierFileSize + 1);
}

// The rows of an image, as its replayed read gives them.
std::optional<std::vector<ZRow>> imageRows(const FiscalMemoryImage& image, QString* error) {
    ZTable table;
    QString failure;
    // Whatever a replay that did not end in Done left in the table is dropped, so a caller gets
    // the rows of a complete read or none.
    if (replayImage(image, table, nullptr, &failure) != ReadResult::Done) {
        if (error) *error = failure;
        return std::nullopt;
    }
    return table.rows();
}

QString zLine(const ZRow& row) {
    const QString date = row.zdate == 0
                             ? QStringLiteral("no date")
                             : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), row.zdate);
    return QStringLiteral("%1 (%2)").arg(row.z).arg(date);
}

}  // namespace

std::optional<ExportFile> loadEarlierFile(const QString& fileName, QString* error) {
    QString reason;
    const auto bytes = readSmallFile(fileName, &reason);
    const auto fail = [&](const QString& text) -> std::optional<ExportFile> {
        if (error) *error = text;
        return std::nullopt;
    };
    if (!bytes) return fail(reason);
    // An image is a JSON object; an export never starts with '{'.
    if (bytes->trimmed().startsWith('{')) {
        const auto image = parseImage(*bytes, &reason);
        if (!image) return fail(QStringLiteral("%1: %2").arg(fileName, reason));
        const auto rows = imageRows(*image, &reason);
        if (!rows) return fail(QStringLiteral("%1: %2").arg(fileName, reason));
        // An image is no export, so its rows are put into the Log form here. finish later puts the
        // fresh rows into the form named by this kind, which makes the two sides comparable.
        return ExportFile{ExportFileKind::Log, exportedRows(*rows, ExportFileKind::Log)};
    }
    auto file = parseExportFile(*bytes, &reason);
    if (!file) return fail(QStringLiteral("%1: %2").arg(fileName, reason));
    return file;
}

// The rows made here to test the image are dropped; makeReplayPort builds a port on the image
// afresh for the read itself. The earlier file is loaded only once the image has passed.
bool ReadEvidence::prepare(const ReadOptions& options, std::FILE* messages) {
    QString error;
    if (!options.fromImage.isEmpty()) {
        replayed_ = loadImage(options.fromImage, &error);
        if (!replayed_) {
            printError(messages, error);
            return false;
        }
        // The image is checked whole before its read is given as an export: answers that do not
        // make a read, or make the read of another printer than the header names, are refused.
        if (!imageRows(*replayed_, &error)) {
            printError(messages, QStringLiteral("%1: %2").arg(options.fromImage, error));
            // The other methods take a set replayed_ to mean a replay, so a refused image must not
            // stay in it.
            replayed_.reset();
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
    return true;
}

// Has to run before the options are used for the read: the recorded answers fit only the printer
// they came from, so any type and port given by the user are overwritten. A live read leaves the
// options untouched.
void ReadEvidence::adjust(ReadOptions& options) const {
    if (!replayed_) return;
    options.model = imagePrinterType(*replayed_);
    options.port = replayed_->header.port;
}

SerialPort* ReadEvidence::makeReplayPort() const {
    return replayed_ ? new ImagePort(*replayed_) : nullptr;
}

void ReadEvidence::attach(FiscalMemoryDevice& device, const ReadOptions& options) {
    if (options.imageFile.isEmpty()) return;
    recorder_ = std::make_unique<ImageRecorder>();
    // Started before the device knows of it, so that it is running when the first exchange
    // arrives.
    recorder_->start();
    // The device gets a bare pointer while recorder_ keeps the ownership, so this object has to
    // live as long as the device may still record.
    device.setRecorder(recorder_.get());
}

void ReadEvidence::seal(const PrinterStatus& printer, const ReadOptions& options) {
    // Callers may seal early to give out the hash, and finish seals again; closing the image a
    // second time could change it after its hash was used.
    if (!recorder_ || sealed_) return;
    sealed_ = true;
    recorder_->finish();
    // A replay compares the serial number and last Z stored here with the printer's recorded
    // answers, and takes its driver type and port from the header. Values that do not belong to
    // this read would make the image fail its own replay.
    ImageHeader& header = recorder_->image().header;
    header.programVersion = QStringLiteral(KORVALEN_VERSION);
    header.printerType = printerTypeKey(options.model);
    header.serialNumber = printer.serialNumber;
    header.lastZ = printer.lastZ;
    header.port = options.port;
}

// A recording that is not sealed is passed over, since its image can still change. Once sealed it
// goes before the replayed image, so a replay that is itself recorded reports the hash of the new
// image.
QString ReadEvidence::imageSha256() const {
    if (recorder_ && sealed_) return recorder_->image().sha256();
    if (replayed_) return replayed_->sha256();
    return {};
}

// A replay gives the recorded time however much later it is run, or 0 when the image's end time
// does not parse.
DateTime ReadEvidence::readEnd() const {
    return replayed_ ? imageReadEnd(*replayed_) : now();
}

// Empty is possible on a replay only, when the recorded end time is invalid or carries no offset.
std::optional<int> ReadEvidence::readUtcOffset() const {
    if (replayed_) return imageReadUtcOffset(*replayed_);
    return QDateTime::currentDateTime().offsetFromUtc();
}

// The image is written before the comparison, and a failed write returns at once: WriteFailed
// therefore says nothing about whether the rows differ. Without an earlier file the result is Done
// as soon as the image, if one was kept, is written.
ReadExitCode ReadEvidence::finish(const PrinterStatus& printer, const ReadOptions& options,
                                  const std::vector<ZRow>& rows, TextFileTarget* imageTarget,
                                  std::FILE* messages) {
    if (recorder_) {
        // Has no effect when the caller sealed already; otherwise the header must be filled in
        // before toJson takes the bytes.
        seal(printer, options);
        QString reason;
        const QByteArray json = recorder_->image().toJson();
        const WriteResult written = imageTarget ? imageTarget->write(json, &reason)
                                                : writeTextFile(options.imageFile, json, &reason);
        if (written != WriteResult::Done) {
            printError(messages,
                       QStringLiteral("cannot write %1: %2").arg(options.imageFile, reason));
            return ReadExitCode::WriteFailed;
        }
    }
    if (!earlier_) return ReadExitCode::Done;
    // The fresh rows are brought into the earlier file's form first, so that a difference between
    // the two export forms does not count as a difference between the reads.
    const ZComparison comparison = compareRows(earlier_->rows, exportedRows(rows, earlier_->kind));
    for (const ZDifference& difference : comparison.differences)
        std::fprintf(messages, "%s\n", differenceLine(difference).toUtf8().constData());
    std::fprintf(messages, "%s\n", comparisonSummary(comparison).toUtf8().constData());
    std::fflush(messages);
    return comparison.differences.empty() ? ReadExitCode::Done : ReadExitCode::Differs;
}

// The summary is printed only after the file has loaded and its replay has ended in Done, so `out`
// gets nothing for a refused file.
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
    // A memory without Z reports is accepted: rows is then empty, and its front and back are taken
    // only when it is not.
    QStringList lines;
    lines << QStringLiteral("image: %1").arg(fileName)
          << QStringLiteral("format: %1 version %2")
                 .arg(QLatin1String(FiscalMemoryImage::FormatName))
                 .arg(FiscalMemoryImage::FormatVersion)
          << QStringLiteral("printer: %1 (%2)")
                 .arg(printerTypeName(imagePrinterType(*image)),
                      QString::fromLatin1(header.printerType))
          << QStringLiteral("serial number: %1").arg(QString::fromLatin1(header.serialNumber))
          << QStringLiteral("last Z: %1").arg(header.lastZ)
          << (rows.empty() ? QStringLiteral("Z reports: none")
                           : QStringLiteral("Z reports: %1 to %2, %3 rows")
                                 .arg(zLine(rows.front()), zLine(rows.back()))
                                 .arg(rows.size()))
          << QStringLiteral("port: %1").arg(header.port)
          << QStringLiteral("read: %1 to %2 (UTC %3 to %4)")
                 .arg(header.startLocal, header.endLocal, header.startUtc, header.endUtc)
          << QStringLiteral("retransmissions: %1").arg(header.retransmissions)
          << QStringLiteral("transactions: %1").arg(image->transactions.size())
          << QStringLiteral("program: korvalen %1").arg(header.programVersion)
          << QStringLiteral("sha256: %1").arg(image->sha256());
    std::fprintf(out, "%s\n", lines.join(u'\n').toUtf8().constData());
    std::fflush(out);
    return ReadExitCode::Done;
}

}  // namespace korvalen
