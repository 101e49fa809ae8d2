#include "readcommand/ReadCommand.h"

#include <QDateTime>
#include <csignal>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "archive/Archive.h"
#include "archive/ArchiveComparison.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadBaseOf.h"
#include "archive/ReadDigest.h"
#include "archive/ReadFromImage.h"
#include "casio/CasioReader.h"
#include "casio/PrinterTypes.h"
#include "common/PrintableText.h"
#include "common/SameFile.h"
#include "common/SignalStop.h"
#include "common/StagedOutputs.h"
#include "common/StopRequest.h"
#include "common/WriteTextFile.h"
#include "image/FiscalMemoryImage.h"
#include "image/ImageRecorder.h"
#include "readcommand/ArchiveCommand.h"
#include "readcommand/ImageCommand.h"
#include "readcommand/KeyCommand.h"
#include "readout/AuditReport.h"
#include "readout/ConnectionTexts.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ImageReplay.h"
#include "readout/PhaseWatch.h"
#include "readout/PrinterRecognition.h"
#include "readout/ReadPipeline.h"
#include "readout/ReadTexts.h"
#include "readout/ZCompare.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "readout/ZIntegrity.h"
#include "serial/LineChoice.h"
#include "serial/PortNames.h"
#include "serial/SerialPort.h"

namespace korvalen {

namespace {

const char* kindWord(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return "information";
        case MessageKind::Warning:
            return "warning";
        case MessageKind::Error:
            return "error";
        case MessageKind::None:
            break;
    }
    return "message";
}

// A message of several lines on one: its lines joined by ": ".
void printLine(std::FILE* stream, MessageKind kind, const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(": ")).replace(u'\n', u' ');
    std::fprintf(stream, "%s: %s\n", kindWord(kind), line.toUtf8().constData());
    std::fflush(stream);
}

// Device messages as lines on standard error; a progress line in the way is ended first.
class StreamMessages final : public DeviceMessages {
  public:
    explicit StreamMessages(std::FILE* stream) : stream_(stream) {}
    void showTransientMessage(const QString& text, MessageKind kind) override {
        endProgressLine();
        printLine(stream_, kind, text);
    }
    void startPhase(ReadPhase phase, std::int32_t zCount) {
        progress_.startPhase(phase, zCount);
        phaseStarted_ = true;
        showProgressLine();
    }
    void showProgress(qint64 received, qint64 expected) {
        // The connection's own read of the last Z is no part of the read's progress.
        if (!phaseStarted_) return;
        progress_.update(received, expected);
        showProgressLine();
    }
    // The window's words, on a line of its own that each update writes over (a terminal only).
    void showProgressLine() {
        std::fprintf(stream_, "\rreading: %s\x1b[K", progress_.text().toUtf8().constData());
        std::fflush(stream_);
        progressShown_ = true;
    }
    void endProgressLine() {
        if (!progressShown_) return;
        std::fputc('\n', stream_);
        progressShown_ = false;
    }

  private:
    std::FILE* stream_;
    bool progressShown_ = false;
    bool phaseStarted_ = false;
    ReadProgressText progress_;
};

// Which options do not go together with the image and key options.
std::optional<QString> imageOptionRefusal(const CommandLine& commandLine) {
    if (commandLine.isSet("new-key")) {
        for (const char* other : {"model", "port", "out", "format", "image", "from-image",
                                  "verify-image", "compare", "sign", "archive", "archive-list",
                                  "archive-verify", "from-archive", "at", "new-only"})
            if (commandLine.isSet(other))
                return QStringLiteral("--new-key takes no --%1").arg(QLatin1String(other));
    }
    if (commandLine.isSet("verify-image")) {
        for (const char* other : {"model", "port", "out", "format", "image", "from-image",
                                  "compare", "sign", "operator", "archive", "archive-list",
                                  "archive-verify", "from-archive", "at", "new-only"})
            if (commandLine.isSet(other))
                return QStringLiteral("--verify-image takes no --%1").arg(QLatin1String(other));
    }
    // A replay writes no image: the image it reads keeps the signature it has, or none.
    if (commandLine.isSet("sign") && commandLine.isSet("from-image"))
        return QStringLiteral("--from-image takes no --sign: a replay writes no image to sign");
    if (commandLine.isSet("sign") && !commandLine.isSet("image"))
        return QStringLiteral("--sign needs --image: it signs the image kept of the read");
    if (commandLine.isSet("from-image")) {
        for (const char* other : {"model", "port", "image"})
            if (commandLine.isSet(other))
                return QStringLiteral(
                           "--from-image takes no --%1: the image says which printer "
                           "it read")
                    .arg(QLatin1String(other));
    }
    return std::nullopt;
}

// Which options do not go together with the archive's own.
std::optional<QString> archiveOptionRefusal(const CommandLine& commandLine) {
    for (const char* command : {"archive-list", "archive-verify"}) {
        if (!commandLine.isSet(command)) continue;
        for (const char* other :
             {"model", "port", "out", "format", "image", "from-image", "verify-image", "compare",
              "sign", "new-key", "operator", "archive-list", "archive-verify", "from-archive", "at",
              "new-only"})
            if (other != std::string_view(command) && commandLine.isSet(other))
                return QStringLiteral("--%1 takes no --%2")
                    .arg(QLatin1String(command), QLatin1String(other));
    }
    if (commandLine.isSet("from-archive")) {
        for (const char* other : {"model", "port", "image", "from-image", "sign"})
            if (commandLine.isSet(other))
                return QStringLiteral(
                           "--from-archive takes no --%1: the archived read says which printer "
                           "it read")
                    .arg(QLatin1String(other));
    }
    if (commandLine.isSet("new-only")) {
        for (const char* other : {"from-image", "from-archive"})
            if (commandLine.isSet(other))
                return QStringLiteral("--new-only takes no --%1: it reads a printer")
                    .arg(QLatin1String(other));
    }
    if (commandLine.isSet("at") && !commandLine.isSet("from-archive"))
        return QStringLiteral("--at needs --from-archive");
    return std::nullopt;
}

// Why --out cannot be written, one line; a pipe without a reader is the user's to mend, in Greek.
void printWriteFailure(std::FILE* messages, const QString& fileName, WriteResult result,
                       const QString& reason) {
    if (result == WriteResult::NoReader)
        printLine(messages, MessageKind::Error,
                  QStringLiteral("Κανένα πρόγραμμα δεν διαβάζει από τον σωλήνα %1· η εξαγωγή δεν "
                                 "γράφτηκε")
                      .arg(fileName));
    else
        printLine(messages, MessageKind::Error,
                  QStringLiteral("cannot write %1: %2").arg(fileName, reason));
}

// What an auditor must look at, one line each; the export does not change for them.
void printIntegrityFindings(std::FILE* stream, const std::vector<ZRow>& rows) {
    for (const IntegrityFinding& finding : integrityFindings(rows))
        std::fprintf(stream, "integrity: Z %d: %s\n", int(finding.z),
                     finding.text.toUtf8().constData());
    std::fflush(stream);
}

// Two options naming one file: the second write would destroy the first, or an export the image
// it was made of (the only evidence of the read), or the signing key.
std::optional<QString> samePathRefusal(const ReadOptions& options) {
    const auto same = firstSameFile({{QStringLiteral("--out"), options.outFile},
                                     {QStringLiteral("--image"), options.imageFile},
                                     {QStringLiteral("--from-image"), options.fromImage},
                                     {QStringLiteral("--compare"), options.compareFile},
                                     {QStringLiteral("--sign"), options.signingKey}});
    if (!same) return std::nullopt;
    return QStringLiteral("%1 and %2 name the same file (%3)")
        .arg(same->first, same->second, same->fileName);
}

// A sentence may quote a file's text (a header, a name): escaped, it stays one line.
void printRefusal(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "error: %s\n", printableText(text).toUtf8().constData());
    std::fflush(stream);
}

// One difference a line, then the summary.
void printComparison(std::FILE* stream, const ZComparison& comparison) {
    for (const ZDifference& difference : comparison.differences)
        std::fprintf(stream, "%s\n", differenceLine(difference).toUtf8().constData());
    std::fprintf(stream, "%s\n", comparisonSummary(comparison).toUtf8().constData());
    std::fflush(stream);
}

// What a good read (or the image's replay) gave for the outputs.
struct GoodRead {
    FiscalMemoryRecords records;
    std::vector<ZRow> rows;
    std::optional<FiscalMemoryImage> keptImage;  // --image: the image of this read, sealed
    // The first Z report taken from the printer; those before it came from the archived read a
    // read of the new Z reports built on.
    std::int32_t firstZFromPrinter = 1;
};

// One run of korvalen-read: the read (or the image's replay) makes every output's bytes first;
// only a run that got that far without a failure or a stop hands them over, all together.
class ReadRun {
  public:
    ReadRun(const ReadOptions& options, std::FILE* messages, std::FILE* exportStream,
            bool showProgress, StopRequest& stop, const PdfRenderer& renderPdf)
        : requested_(options),
          messages_(messages),
          exportStream_(exportStream),
          showProgress_(showProgress),
          stop_(stop),
          renderPdf_(renderPdf),
          sink_(messages) {}

    ReadExitCode run() {
        const ReadExitCode code = runSteps();
        // Up to the moment the outputs are handed over, a stop ends the run as a stop, whatever
        // step it cut short.
        if (committed_ || !stop_.requested()) return code;
        return stopped();
    }

  private:
    ReadExitCode stopped() {
        sink_.endProgressLine();
        if (!stopShown_) printLine(messages_, MessageKind::Information, readStoppedText());
        stopShown_ = true;
        return caughtStopSignal() == SIGTERM ? ReadExitCode::Terminated : ReadExitCode::Interrupted;
    }

    ReadExitCode runSteps() {
        if (stop_.requested()) return stopped();
        if (!requested_.verifyImage.isEmpty())
            return verifyImageFile(requested_.verifyImage, exportStream_, messages_);
        if (!requested_.newKeyFile.isEmpty())
            return makeKeyPair(requested_.newKeyFile, exportStream_, messages_);
        if (requested_.archiveList || requested_.archiveVerify) return checkArchive();
        Expected<ReadInputs> inputs = loadReadInputs(requested_);
        if (!inputs) {
            printRefusal(messages_, inputs.error());
            return ReadExitCode::BadInput;
        }
        inputs_ = std::move(*inputs);
        if (stop_.requested()) return stopped();
        options_ = requested_;
        // The archive comes before the port and every file: a fault costs no read and writes
        // nothing.
        if (!options_.archive.isEmpty()) {
            auto archive = openReadArchive(options_.archive, messages_);
            if (!archive) return archive.error();
            archive_ = std::move(*archive);
        }
        replayName_ = options_.fromImage;
        if (!options_.fromArchive.isEmpty()) {
            if (const ReadExitCode loaded = loadArchivedRead(); loaded != ReadExitCode::Done)
                return loaded;
        }
        if (stop_.requested()) return stopped();
        // A replay reads the printer type and the port of the image.
        if (inputs_.replayed) {
            options_.model = imagePrinterType(*inputs_.replayed);
            options_.port = inputs_.replayed->header.port;
        }
        // A file that cannot be written is found out before a long read, not after it. The
        // image comes first: it is the evidence, handed over first.
        if (!options_.imageFile.isEmpty() && !addOutput(options_.imageFile, imageIndex_))
            return ReadExitCode::WriteFailed;
        if (!options_.outFile.isEmpty() && !addOutput(options_.outFile, exportIndex_))
            return ReadExitCode::WriteFailed;
        Expected<GoodRead, ReadExitCode> read =
            inputs_.replayed ? replay(*inputs_.replayed) : readPrinter();
        if (!read) return read.error();
        return exportRead(*read);
    }

    // --archive-list and --archive-verify: the archive alone, nothing read.
    ReadExitCode checkArchive() {
        auto archive = openReadArchive(requested_.archive, messages_);
        if (!archive) return archive.error();
        return requested_.archiveList ? listArchive(**archive, exportStream_, messages_)
                                      : verifyArchive(**archive, exportStream_, messages_);
    }

    // --from-archive: the archived read's image is replayed as --from-image replays a file (a
    // read of the new Z reports on the read it built on), so that its export is the one the
    // live read gave.
    ReadExitCode loadArchivedRead() {
        auto read = archivedReadOf(*archive_, options_.fromArchive, options_.archiveDay, messages_);
        if (!read) return read.error();
        replayName_ = QStringLiteral("%1 read %2")
                          .arg(options_.fromArchive.trimmed(), readTimeText(read->content.ended));
        auto image = parseImage(read->content.image);
        if (!image) {
            printRefusal(messages_, QStringLiteral("%1: %2").arg(replayName_, image.error()));
            return ReadExitCode::BadInput;
        }
        inputs_.replayed = std::move(*image);
        archivedRead_ = std::move(*read);
        return ReadExitCode::Done;
    }

    // A good read is stored (not one shown from the archive itself).
    bool storesRead() const { return archive_ && options_.fromArchive.isEmpty(); }
    // The archive keeps every read's image, asked for or not.
    bool keepsImage() const { return !options_.imageFile.isEmpty() || storesRead(); }

    // Compared with the printer's latest archived read, then stored in one transaction: a
    // fault leaves the archive as it was, and nothing is written anywhere.
    Expected<std::optional<ArchivedComparison>, ReadExitCode> storeRead(const GoodRead& read) {
        const FiscalMemoryImage* image = evidenceImage(read);
        if (!image) {
            // Only an image that could not be sealed leaves none; the archive keeps none without.
            const QString why = imageProblem_.isEmpty()
                                    ? QStringLiteral("δεν κρατήθηκε εικόνα της ανάγνωσης")
                                    : imageProblem_;
            printLine(messages_, MessageKind::Error,
                      storeFailedText(archive_->location().shown(), why));
            return unexpected(ReadExitCode::ArchiveFailed);
        }
        auto compared = compareWithLatest(*archive_, serialKey(read.records.printer.serialNumber),
                                          read.rows, read.firstZFromPrinter);
        if (!compared) {
            printArchiveFault(messages_, compared.error());
            return unexpected(ReadExitCode::ArchiveFailed);
        }
        const auto stored = archive_->store(readToStore(*image, image->toJson(), read.records));
        if (!stored) {
            printArchiveFault(messages_, stored.error());
            return unexpected(ReadExitCode::ArchiveFailed);
        }
        return std::move(*compared);
    }

    // The comparison with the latest archived read: what it was made with, then its lines.
    bool printArchivedComparison(const std::optional<ArchivedComparison>& archived,
                                 const QByteArray& serialNumber) {
        if (!archived) {
            printLine(messages_, MessageKind::Information,
                      firstReadOfText(serialKey(serialNumber)));
            return true;
        }
        printLine(messages_, MessageKind::Information, comparisonStripText(*archived));
        printComparison(messages_, archived->comparison);
        return archived->comparison.differences.empty();
    }

    bool addOutput(const QString& fileName, int& index) {
        index = outputCount_++;
        const WriteOutcome added = outputs_.add(fileName);
        if (added) return true;
        printWriteFailure(messages_, fileName, added.error().result, added.error().reason);
        return false;
    }

    // The image's one replay is its read: what it gives is the export.
    Expected<GoodRead, ReadExitCode> replay(const FiscalMemoryImage& image) {
        ReplayReport report = archivedRead_
                                  ? replayArchivedRead(*archive_, *archivedRead_, &sink_, &stop_)
                                  : replayImageRead(image, &sink_, &stop_);
        if (stop_.requested()) return unexpected(stopped());
        if (report.result != ReadResult::Done) {
            printLine(messages_, MessageKind::Error,
                      QStringLiteral("%1: %2").arg(replayName_, report.failure));
            return unexpected(ReadExitCode::BadInput);
        }
        for (const DeviceNote& note : report.notes) printLine(messages_, note.kind, note.text);
        return GoodRead{std::move(report.records), std::move(report.rows), std::nullopt};
    }

    // The reader of the type `options_` names, ready to connect; with an image asked for, its
    // recorder hears the connection's exchanges as well.
    std::unique_ptr<CasioReader> makeReader() {
        auto device = std::make_unique<CasioReader>(options_.model,
                                                    LineChoice{options_.port, {}, 38400}, &sink_);
        if (showProgress_)
            device->setProgress([this](qint64 received, qint64 expected) {
                sink_.showProgress(received, expected);
            });
        device->setStopRequest(&stop_);
        if (keepsImage()) {
            recorder_.start();
            device->setRecorder(&recorder_);
        }
        return device;
    }

    // Connects; with --model auto a printer found of the other type is connected again as its
    // own type, and the type read is told.
    Connection connectRecognising(std::unique_ptr<CasioReader>& device) {
        Connection connection = device->connect();
        if (!requested_.recogniseModel) return connection;
        if (const auto found = otherTypeAnswered(options_.model, connection);
            found && !stop_.requested()) {
            options_.model = *found;
            device = makeReader();
            connection = device->connect();
        }
        sink_.endProgressLine();
        if (connection.lineOpen && !connection.answeredModel.isEmpty())
            std::fprintf(messages_, "info: %s\n",
                         printerTypeNote(options_.model).toUtf8().constData());
        return connection;
    }

    Expected<GoodRead, ReadExitCode> readPrinter() {
        SignalStop wake(stop_);
        std::unique_ptr<CasioReader> device = makeReader();
        Connection connection;
        try {
            connection = connectRecognising(device);
            if (!connection.lineOpen) {
                printLine(messages_, MessageKind::Error, portErrorText(connection.lineError));
                return unexpected(ReadExitCode::PortNotOpened);
            }
        } catch (const SerialPortError& error) {
            // The port refused a write: the line is gone.
            sink_.endProgressLine();
            printLine(messages_, MessageKind::Error, lineLostText(QString::fromUtf8(error.what())));
            return unexpected(ReadExitCode::Communication);
        }
        ReadRequest request;
        request.type = options_.model;
        request.port = options_.port;
        if (keepsImage()) {
            request.recorder = &recorder_;
            request.connectionTransactions = recorder_.image().transactions;
        }
        if (inputs_.signingKey) {
            request.signingKey = &*inputs_.signingKey;
            request.signingKeyFile = options_.signingKey;
        }
        if (options_.newOnly) {
            auto base = newOnlyBase(connection);
            if (!base) return unexpected(base.error());
            request.newOnlyBase = std::move(*base);
        }
        PhaseWatch watched(*device, [this](ReadPhase phase, std::int32_t zCount) {
            if (showProgress_) sink_.startPhase(phase, zCount);
        });
        ReadReport report = performRead(watched, request);
        sink_.endProgressLine();
        if (!report.overlapChangedZ.empty()) printOverlapMismatch(report.overlapChangedZ);
        if (!report.unexpectedError.isEmpty()) {
            printLine(messages_, MessageKind::Error,
                      communicationProblemText() + ": " + report.unexpectedError);
            return unexpected(ReadExitCode::Communication);
        }
        const ReadOutcome& outcome = report.outcome;
        for (const DeviceNote& note : outcome.notes) printLine(messages_, note.kind, note.text);
        // A read stopped after its last answer is stopped all the same: nothing is written.
        if (stop_.requested()) return unexpected(stopped());
        if (outcome.result == ReadResult::Done) {
            imageProblem_ = report.imageProblem;
            return GoodRead{std::move(report.outcome.records), std::move(report.rows),
                            std::move(report.image), report.firstZFromPrinter};
        }
        ReadMessage message = readFailureMessage(outcome);
        // The window's words name its type list; here the option is what the user changes.
        if (outcome.result == ReadResult::OtherPrinterType)
            message.text += QStringLiteral(" (--model %1)")
                                .arg(QString::fromLatin1(outcome.failure.otherModel));
        printLine(messages_, message.kind, message.text);
        stopShown_ = outcome.result == ReadResult::Stopped;
        return unexpected(exitCodeOf(outcome.result));
    }

    // --new-only: the printer's latest archived read, once the connection has told its serial
    // number; none (a full read, told) when the archive has no read of it.
    Expected<std::optional<ReadBase>, ReadExitCode> newOnlyBase(const Connection& connection) {
        const QString serial = serialKey(connection.printer.serialNumber);
        auto base = connection.answered ? latestReadBase(*archive_, serial)
                                        : ArchiveResult<std::optional<ReadBase>>(std::nullopt);
        if (!base) {
            printArchiveFault(messages_, base.error());
            return unexpected(ReadExitCode::ArchiveFailed);
        }
        if (!*base) printLine(messages_, MessageKind::Information, noBaseForNewOnlyText(serial));
        return std::move(*base);
    }

    void printOverlapMismatch(const std::vector<std::int32_t>& changedZ) {
        QStringList numbers;
        for (const std::int32_t z : changedZ) numbers << QString::number(z);
        printLine(messages_, MessageKind::Warning,
                  overlapMismatchText(numbers.join(QStringLiteral(", "))));
    }

    // The image this run vouches for: the one kept of its read, or the one it replayed.
    const FiscalMemoryImage* evidenceImage(const GoodRead& read) const {
        if (read.keptImage) return &*read.keptImage;
        return inputs_.replayed ? &*inputs_.replayed : nullptr;
    }

    // The export of a good read in the chosen format; empty when the PDF could not be made.
    QByteArray exportBytes(const GoodRead& read) const {
        switch (options_.format) {
            case ExportFormat::Log:
                return exportRows(read.rows);
            case ExportFormat::Csv:
                return csvRows(read.rows, casioModel(options_.model).secondSignature);
            case ExportFormat::Pdf:
                break;
        }
        if (!renderPdf_) return {};
        // The read's end and its offset from UTC: a replay's are the image's, a read's now.
        const FiscalMemoryImage* replayed = inputs_.replayed ? &*inputs_.replayed : nullptr;
        AuditReport report =
            makeAuditReport(options_.model, read.records.printer.serialNumber, options_.port,
                            replayed ? imageReadEnd(*replayed) : now(), read.rows);
        if (const FiscalMemoryImage* image = evidenceImage(read)) {
            report.imageSha256 = image->sha256();
            report.imageSigner = image->signerFingerprint();
        }
        if (inputs_.earlier)
            report.comparison = makeAuditComparison(
                *inputs_.earlier, compareWithEarlier(inputs_.earlier->contents, report.rows));
        report.readUtcOffset =
            replayed ? imageReadUtcOffset(*replayed) : QDateTime::currentDateTime().offsetFromUtc();
        report.operatorName = options_.operatorName;
        setAuditHeaders(report, read.records.headerChanges);
        return renderPdf_(report);
    }

    ReadExitCode exportRead(const GoodRead& read) {
        printIntegrityFindings(messages_, read.rows);
        // An earlier image of another printer compares nothing: refused before anything is written.
        if (inputs_.earlier) {
            if (const auto refusal = earlierPrinterRefusal(*inputs_.earlier, options_.model,
                                                           read.records.printer.serialNumber)) {
                printRefusal(messages_, *refusal);
                return ReadExitCode::BadInput;
            }
        }
        // The image kept of the read was sealed (and signed) with it: the report names its hash.
        if (!imageProblem_.isEmpty()) {
            printLine(messages_, MessageKind::Error, imageProblem_);
            return ReadExitCode::WriteFailed;
        }
        const QByteArray bytes = exportBytes(read);
        if (stop_.requested()) return stopped();
        // Even an empty table makes a PDF of one page; no bytes means it could not be made.
        if (options_.format == ExportFormat::Pdf && bytes.isEmpty()) {
            printLine(messages_, MessageKind::Error, QStringLiteral("cannot make the PDF"));
            return ReadExitCode::WriteFailed;
        }
        if (imageIndex_ >= 0 && !stage(imageIndex_, options_.imageFile,
                                       read.keptImage ? read.keptImage->toJson() : QByteArray()))
            return ReadExitCode::WriteFailed;
        if (exportIndex_ >= 0 && !stage(exportIndex_, options_.outFile, bytes))
            return ReadExitCode::WriteFailed;
        // The last moment a stop keeps every destination (and the archive) as it was.
        if (stop_.requested()) return stopped();
        // The read is stored before any output is handed over: a store that fails writes
        // nothing anywhere.
        std::optional<ArchivedComparison> archived;
        if (storesRead()) {
            auto stored = storeRead(read);
            if (!stored) return stored.error();
            archived = std::move(*stored);
        }
        if (const ReadExitCode handed = handOver(bytes); handed != ReadExitCode::Done)
            return handed;
        bool same = true;
        if (inputs_.earlier) {
            const ZComparison comparison = compareWithEarlier(inputs_.earlier->contents, read.rows);
            printComparison(messages_, comparison);
            same = comparison.differences.empty();
        }
        if (storesRead() && !printArchivedComparison(archived, read.records.printer.serialNumber))
            same = false;
        return same ? ReadExitCode::Done : ReadExitCode::Differs;
    }

    bool stage(int index, const QString& fileName, const QByteArray& bytes) {
        const WriteOutcome staged = outputs_.stage(index, bytes);
        if (staged) return true;
        printWriteFailure(messages_, fileName, staged.error().result, staged.error().reason);
        return false;
    }

    // Standard output takes the export as it comes, like a device, before the files move in.
    ReadExitCode handOver(const QByteArray& bytes) {
        committed_ = true;
        if (exportIndex_ < 0) {
            const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()),
                                             exportStream_) == std::size_t(bytes.size()) &&
                                 std::fflush(exportStream_) == 0;
            if (!written) {
                committed_ = false;
                printLine(messages_, MessageKind::Error, QStringLiteral("cannot write the export"));
                return ReadExitCode::WriteFailed;
            }
        }
        const StagedOutputs::CommitReport report = outputs_.commit();
        if (report.result == WriteResult::Done) return ReadExitCode::Done;
        committed_ = !report.replaced.isEmpty();
        printWriteFailure(messages_, report.failedFile, report.result, report.reason);
        const auto named = [](const QStringList& files) {
            return files.isEmpty() ? QStringLiteral("none") : files.join(QStringLiteral(", "));
        };
        printLine(messages_, MessageKind::Error,
                  QStringLiteral("replaced: %1; left as they were: %2")
                      .arg(named(report.replaced), named(report.untouched)));
        return ReadExitCode::WriteFailed;
    }

    ReadExitCode exitCodeOf(ReadResult result) {
        switch (result) {
            case ReadResult::Done:
                return ReadExitCode::Done;
            case ReadResult::PortNotOpened:
                return ReadExitCode::PortNotOpened;
            case ReadResult::WrongPort:
                return ReadExitCode::WrongPort;
            case ReadResult::Stopped:
                return stopped();
            case ReadResult::CommunicationProblem:
            case ReadResult::OtherPrinterType:
            case ReadResult::PrinterError:
                break;
        }
        return ReadExitCode::Communication;
    }

    const ReadOptions& requested_;
    ReadOptions options_;
    std::FILE* messages_;
    std::FILE* exportStream_;
    bool showProgress_;
    StopRequest& stop_;
    const PdfRenderer& renderPdf_;
    StreamMessages sink_;
    ReadInputs inputs_;
    std::unique_ptr<Archive> archive_;
    QString replayName_;  // the replayed image's file, or the archived read it came from
    std::optional<ArchivedRead> archivedRead_;  // --from-archive: the read given out
    QString imageProblem_;
    ImageRecorder recorder_;  // the image of a live read, when one is asked for
    StagedOutputs outputs_;
    int outputCount_ = 0;
    int imageIndex_ = -1;
    int exportIndex_ = -1;
    bool committed_ = false;
    bool stopShown_ = false;
};

}  // namespace

QString readDescription() {
    return QStringLiteral(
        "Reads the fiscal memory of a CASIO fiscal printer on its fiscal-memory port (ΘΑΦΜ) and\n"
        "writes the export, as the window's «Ανάγνωση» and «Αποθήκευση σε αρχείο» do.\n"
        "Messages go to standard error, one line each, with their kind first.\n"
        "\n"
        "Exit status: 0 done, 1 usage, 2 port not opened, 3 wrong port wiring,\n"
        "4 communication problem, 5 export, image or key not written (--out is checked before\n"
        "the read), 6 --compare found differences, 7 an image, earlier file or key refused\n"
        "(a signed image whose signature does not match is refused; --archive-verify found a\n"
        "damaged read; --from-archive names a printer or day the archive has no read of),\n"
        "8 the archive could not be opened, migrated, read or written (with the reason),\n"
        "130 / 143 stopped by SIGINT / SIGTERM.\n"
        "Every output is made whole beside its file first and all are moved into place\n"
        "together at the end: on a failure or a stop nothing is written.\n"
        "With an archive (--archive or KORVALEN_ARCHIVE) every good read is compared with the\n"
        "printer's latest archived read (compare: lines, exit 6 on a difference) and stored,\n"
        "image included, before any output is written.");
}

QList<QCommandLineOption> readCommandOptions() {
    return {
        {"model",
         "Printer type: fp500 or fp600 for the FP-500/FP-600 family (the window's "
         "«Casio FP500 / FP600»; an FP-600 is read as an FP-500), fp700 for «Casio FP700», or "
         "auto: the type the printer's answer to its last Z shows, told on standard error "
         "(fp500 when the answer cannot tell: no Z report yet). Another type than the one named "
         "ends the read (exit 4). Default: auto.",
         "model", "auto"},
        {"port",
         "Port (required): COM<n> with n from 1 to 255 (COM1 is /dev/ttyS0, or KORVALEN_COM<n> "
         "when set), a device path such as /dev/ttyUSB0, or rfc2217://HOST:PORT.",
         "port"},
        {"out",
         "Write the export to <file>, replaced whole only after a good read. Default: "
         "standard output.",
         "file"},
        {"format",
         "Export format: log (the window's fixed-width lines), csv, or pdf (the window's audit "
         "report, «Εκτύπωση…»). Default: log.",
         "format", "log"},
        {"image",
         "Keep the read's fiscal memory image (every answer of the printer, with a SHA-256) in "
         "<file>, written only after a good read.",
         "file"},
        {"from-image",
         "Read the fiscal memory image <file> instead of a printer (no --model, no --port): the "
         "export is the one the recorded read gave.",
         "file"},
        {"verify-image",
         "Check the fiscal memory image <file> (structure, SHA-256, its answers) and print its "
         "header; nothing is read or written.",
         "file"},
        {"compare",
         "Compare the Z reports read with an earlier export (log or csv) or image <file>, each "
         "field as the file holds it: one line per difference (a report changed or missing now, "
         "or missing, listed twice or out of order in <file>); exit 6 when there is any. An "
         "image of another printer is refused (exit 7).",
         "file"},
        {"sign",
         "Sign the --image with the Ed25519 private key <keyfile> (made by --new-key): the "
         "signature binds the image to whoever holds the key.",
         "keyfile"},
        {"new-key",
         "Make a new Ed25519 key pair for --sign: the private key in <keyfile> (readable by you "
         "alone), the public key in <keyfile>.pub; print its fingerprint. Never overwrites a "
         "file; nothing is read.",
         "keyfile"},
        {"operator",
         "The audit report's «Ανάγνωση από» (--format pdf): who made the read, up to 60 "
         "characters without control characters. Default: left blank.",
         "name"},
        {"archive",
         "The archive of reads (the window's «Αρχείο αναγνώσεων»): an SQLite file <location> "
         "or postgresql://[user@]host[:port]/dbname (the password from ~/.pgpass, PGPASSFILE or "
         "PGPASSWORD). Opened, made or migrated before the port; every good read is compared "
         "with the printer's latest archived read (compare: lines, exit 6 on a difference) and "
         "stored with its image before any output is written; exit 8 when it cannot be. "
         "Default: KORVALEN_ARCHIVE; without either no archive is kept.",
         "location"},
        {"archive-list",
         "Print one line per printer of the archive: archive: <serial> <model> <reads> reads, "
         "last Z <n>, last read <YYYY-MM-DD HH:MM>. Nothing is read.",
         ""},
        {"archive-verify",
         "Check every archived read's SHA-256 and every printer's chain: one line per damaged "
         "read, archive: <serial> read <YYYY-MM-DD HH:MM>: <what is wrong>, then archive: <N> "
         "reads checked, <K> damaged; exit 7 when any is damaged. Nothing is read.",
         ""},
        {"from-archive",
         "Write the export (--out, --format) of the printer <serial>'s latest archived read, "
         "the same bytes the live read gave; no port is opened.",
         "serial"},
        {"at", "With --from-archive: the printer's latest read on or before <YYYY-MM-DD>.", "day"},
        {"new-only",
         "Read only the Z reports after the printer's latest archived read (needs an archive): "
         "a few before its last Z are read again and must match it, else a full read is made "
         "and the difference told; the export is the one a full read gives. With no archived "
         "read of the printer, a full read, told on standard error.",
         ""},
    };
}

namespace {

// The archive: --archive, else the environment's; the commands that need one refused without.
CommandLineOutcome parseArchiveOptions(CommandLine& commandLine, ReadOptions& options) {
    options.archive = commandLine.isSet("archive")
                          ? commandLine.value("archive")
                          : qEnvironmentVariable(ArchiveEnvironmentVariable);
    if (commandLine.isSet("archive") && options.archive.trimmed().isEmpty())
        return commandLine.fail(
            QStringLiteral("--archive takes a file or a postgresql:// address"));
    options.archiveList = commandLine.isSet("archive-list");
    options.archiveVerify = commandLine.isSet("archive-verify");
    options.fromArchive = commandLine.value("from-archive");
    options.newOnly = commandLine.isSet("new-only");
    for (const char* command : {"archive-list", "archive-verify", "from-archive", "new-only"})
        if (commandLine.isSet(command) && options.archive.trimmed().isEmpty())
            return commandLine.fail(
                QStringLiteral("--%1 needs --archive or %2")
                    .arg(QLatin1String(command), QLatin1String(ArchiveEnvironmentVariable)));
    if (commandLine.isSet("from-archive") && options.fromArchive.trimmed().isEmpty())
        return commandLine.fail(QStringLiteral("--from-archive takes a serial number"));
    if (commandLine.isSet("at")) {
        const QDate day = QDate::fromString(commandLine.value("at"), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return commandLine.fail(QStringLiteral("--at takes a day as YYYY-MM-DD, not %1")
                                        .arg(commandLine.value("at")));
        options.archiveDay = day;
    }
    return CommandLineOutcome::Run;
}

CommandLineOutcome refuseSameFile(CommandLine& commandLine, const ReadOptions& options) {
    if (const auto refusal = samePathRefusal(options)) return commandLine.fail(*refusal);
    return CommandLineOutcome::Run;
}

}  // namespace

CommandLineOutcome parseReadArguments(CommandLine& commandLine, const QStringList& arguments,
                                      ReadOptions& options) {
    const CommandLineOutcome outcome = commandLine.parse(arguments);
    if (outcome != CommandLineOutcome::Run) return outcome;
    options.imageFile = commandLine.value("image");
    options.fromImage = commandLine.value("from-image");
    options.verifyImage = commandLine.value("verify-image");
    options.compareFile = commandLine.value("compare");
    options.signingKey = commandLine.value("sign");
    options.newKeyFile = commandLine.value("new-key");
    options.operatorName = commandLine.value("operator");
    if (!isAcceptableOperatorName(options.operatorName))
        return commandLine.fail(
            QStringLiteral("--operator takes up to %1 characters without control characters")
                .arg(OperatorNameMaxLength));
    if (const auto refusal = imageOptionRefusal(commandLine)) return commandLine.fail(*refusal);
    if (!options.verifyImage.isEmpty() || !options.newKeyFile.isEmpty())
        return CommandLineOutcome::Run;
    if (const auto refusal = archiveOptionRefusal(commandLine)) return commandLine.fail(*refusal);
    if (const CommandLineOutcome archive = parseArchiveOptions(commandLine, options);
        archive != CommandLineOutcome::Run)
        return archive;
    if (options.archiveList || options.archiveVerify) return CommandLineOutcome::Run;
    const QString format = commandLine.value("format").toLower();
    if (format != QLatin1String("log") && format != QLatin1String("csv") &&
        format != QLatin1String("pdf"))
        return commandLine.fail(QStringLiteral("--format takes log, csv or pdf, not %1")
                                    .arg(commandLine.value("format")));
    options.format = format == QLatin1String("csv")   ? ExportFormat::Csv
                     : format == QLatin1String("pdf") ? ExportFormat::Pdf
                                                      : ExportFormat::Log;
    options.outFile = commandLine.value("out");
    if (!options.fromImage.isEmpty() || !options.fromArchive.isEmpty())
        return refuseSameFile(commandLine, options);
    if (!commandLine.isSet("port")) return commandLine.fail(QStringLiteral("--port is required"));
    const QByteArray modelKey = commandLine.value("model").toLower().toLatin1();
    options.recogniseModel = modelKey == "auto";
    const auto model =
        options.recogniseModel ? PrinterType::CasioFp500 : printerTypeFromKey(modelKey);
    if (!model)
        return commandLine.fail(QStringLiteral("--model takes auto, fp500, fp600 or fp700, not %1")
                                    .arg(commandLine.value("model")));
    // COM0 or COM300 would otherwise open a file of that name in the current folder.
    const QString port = commandLine.value("port");
    if (looksLikeComName(port) && !comNumberOfName(port))
        return commandLine.fail(QStringLiteral("--port takes COM%1 to COM%2, not %3")
                                    .arg(FirstComNumber)
                                    .arg(LastComNumber)
                                    .arg(port));
    // The port goes into the image's header, which keeps no longer text.
    if (port.size() > FiscalMemoryImage::MaxHeaderText)
        return commandLine.fail(QStringLiteral("--port takes at most %1 characters")
                                    .arg(FiscalMemoryImage::MaxHeaderText));
    options.model = *model;
    options.port = port;
    return refuseSameFile(commandLine, options);
}

ReadExitCode runRead(const ReadOptions& options, std::FILE* messages, std::FILE* exportStream,
                     bool showProgress, StopRequest& stop, const PdfRenderer& renderPdf) {
    return ReadRun(options, messages, exportStream, showProgress, stop, renderPdf).run();
}

}  // namespace korvalen
