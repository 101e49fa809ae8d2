#include "readcommand/ReadCommand.h"

#include <QDateTime>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include "archive/Archive.h"
#include "archive/ArchiveTexts.h"
#include "archive/ReadBaseOf.h"
#include "archive/ReadDigest.h"
#include "casio/CasioReader.h"
#include "common/DateTime.h"
#include "common/SignalStop.h"
#include "common/StopRequest.h"
#include "image/ImageRecorder.h"
#include "readcommand/ArchiveCommand.h"
#include "readcommand/ImageCommand.h"
#include "readcommand/KeyCommand.h"
#include "readcommand/ReadPrinting.h"
#include "readcommand/RunOutputs.h"
#include "readout/ConnectionTexts.h"
#include "readout/PrinterRecognition.h"
#include "readout/ReadTexts.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "serial/SerialPort.h"
#include "visit/KeepRead.h"
#include "visit/PrinterVisit.h"
#include "visit/ShownRead.h"

namespace korvalen {

namespace {

// One run of korvalen-read: it keeps the options and the printing; the visit (the connection,
// the read or the replay, the read as shown, its keeping in the archive) is the visit layer's,
// as the window's is. The read makes every output's bytes first; only a run that got that far
// without a failure or a stop hands them over, all together.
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
          sink_(messages),
          outputs_(messages, exportStream) {}

    ReadExitCode run() {
        const ReadExitCode code = runSteps();
        // Up to the moment the outputs are handed over, a stop ends the run as a stop, whatever
        // step it cut short.
        if (outputs_.committed() || !stop_.requested()) return code;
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
        if (!options_.imageFile.isEmpty() && !outputs_.addImage(options_.imageFile))
            return ReadExitCode::WriteFailed;
        if (!options_.outFile.isEmpty() && !outputs_.addExport(options_.outFile))
            return ReadExitCode::WriteFailed;
        Expected<ShownRead, ReadExitCode> read =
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

    // A good read is kept (not one shown from the archive itself).
    bool keepsRead() const { return archive_ && options_.fromArchive.isEmpty(); }
    // The archive keeps every read's image, asked for or not.
    bool recordsImage() const { return outputs_.keepsImage() || keepsRead(); }

    // Compared and stored by the visit's rule, in one transaction: a fault leaves the archive
    // as it was, and nothing is written anywhere.
    Expected<KeptRead, ReadExitCode> keep(const ShownRead& read) {
        const std::optional<ReadToStore> toStore = read.toStore();
        if (!toStore) {
            // Only an image that could not be sealed leaves none; the archive keeps none without.
            const QString why = imageProblem_.isEmpty()
                                    ? QStringLiteral("δεν κρατήθηκε εικόνα της ανάγνωσης")
                                    : imageProblem_;
            printLine(messages_, MessageKind::Error,
                      storeFailedText(archive_->location().shown(), why));
            return unexpected(ReadExitCode::ArchiveFailed);
        }
        auto kept = keepRead(*archive_, *toStore, read.rows, read.firstZFromPrinter);
        if (!kept) {
            printArchiveFault(messages_, kept.error());
            return unexpected(ReadExitCode::ArchiveFailed);
        }
        return std::move(*kept);
    }

    // What keeping the read came to: why it was not stored, what it was compared with, then the
    // comparison's lines. False when the comparison found a difference.
    bool printKept(const KeptRead& kept, const QByteArray& serialNumber) {
        if (const QString notStored = notStoredLine(kept); !notStored.isEmpty())
            printLine(messages_, MessageKind::Information, notStored);
        else if (!kept.comparison)
            printLine(messages_, MessageKind::Information,
                      firstReadOfText(serialKey(serialNumber)));
        if (!kept.comparison) return true;
        printLine(messages_, MessageKind::Information, comparisonStripText(*kept.comparison));
        printComparison(messages_, kept.comparison->comparison);
        return kept.comparison->comparison.differences.empty();
    }

    // The image's one replay is its read: what it gives is the export.
    Expected<ShownRead, ReadExitCode> replay(const FiscalMemoryImage& image) {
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
        return shownOfReplay(image, report);
    }

    // The reader of `type`, ready to connect; with an image asked for, its recorder hears the
    // connection's exchanges as well.
    std::unique_ptr<CasioReader> makeReader(PrinterType type) {
        auto device =
            std::make_unique<CasioReader>(type, LineChoice{options_.port, {}, 38400}, &sink_);
        if (showProgress_)
            device->setProgress([this](qint64 received, qint64 expected) {
                sink_.showProgress(received, expected);
            });
        device->setStopRequest(&stop_);
        if (recordsImage()) {
            recorder_.start();
            device->setRecorder(&recorder_);
        }
        return device;
    }

    // Connects; with --model auto a printer found of the other type is connected again as its
    // own type, and the type read is told.
    Connection connect(std::unique_ptr<CasioReader>& device) {
        const auto connectAs = [&](PrinterType type) {
            options_.model = type;
            device = makeReader(type);
            return device->connect();
        };
        if (!requested_.recogniseModel) return connectAs(options_.model);
        const Connection connection =
            connectRecognising(options_.model, connectAs, stop_).connection;
        sink_.endProgressLine();
        if (connection.lineOpen && !connection.answeredModel.isEmpty())
            std::fprintf(messages_, "info: %s\n",
                         printerTypeNote(options_.model).toUtf8().constData());
        return connection;
    }

    Expected<ShownRead, ReadExitCode> readPrinter() {
        SignalStop wake(stop_);
        std::unique_ptr<CasioReader> device;
        Connection connection;
        try {
            connection = connect(device);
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
        ReadAsked asked;
        asked.signingKey = inputs_.signingKey;
        if (inputs_.signingKey) asked.signingKeyFile = options_.signingKey;
        if (options_.newOnly) {
            auto base = newOnlyBase(connection);
            if (!base) return unexpected(base.error());
            asked.newOnlyBase = std::move(*base);
        }
        ReadReport report = readVisit(
            *device,
            readRequestFor(options_.model, options_.port, recordsImage() ? &recorder_ : nullptr,
                           recorder_.image().transactions, asked),
            [this](ReadPhase phase, std::int32_t zCount) {
                if (showProgress_) sink_.startPhase(phase, zCount);
            });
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
            return shownOfRead(report, options_.model, options_.port, now(),
                               QDateTime::currentDateTime().offsetFromUtc());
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
        auto base = newOnlyBaseOf(*archive_, connection);
        if (!base) {
            printArchiveFault(messages_, base.error());
            return unexpected(ReadExitCode::ArchiveFailed);
        }
        if (!*base)
            printLine(messages_, MessageKind::Information,
                      noBaseForNewOnlyText(serialKey(connection.printer.serialNumber)));
        return std::move(*base);
    }

    void printOverlapMismatch(const std::vector<std::int32_t>& changedZ) {
        QStringList numbers;
        for (const std::int32_t z : changedZ) numbers << QString::number(z);
        printLine(messages_, MessageKind::Warning,
                  overlapMismatchText(numbers.join(QStringLiteral(", "))));
    }

    // The export of a good read in the chosen format; empty when the PDF could not be made.
    QByteArray exportBytes(const ShownRead& read) const {
        switch (options_.format) {
            case ExportFormat::Log:
                return exportRows(read.rows);
            case ExportFormat::Csv:
                return csvRows(read.rows, casioModel(options_.model).secondSignature);
            case ExportFormat::Pdf:
                break;
        }
        if (!renderPdf_) return {};
        AuditReport report = read.head;
        report.rows = read.rows;
        if (inputs_.earlier)
            report.comparison = makeAuditComparison(
                *inputs_.earlier, compareWithEarlier(inputs_.earlier->contents, report.rows));
        report.operatorName = options_.operatorName;
        return renderPdf_(report);
    }

    ReadExitCode exportRead(const ShownRead& read) {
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
        // Only a live read stages an image: a replay takes no --image.
        if (!outputs_.stageImage(read.image ? read.image->toJson() : QByteArray()) ||
            !outputs_.stageExport(bytes))
            return ReadExitCode::WriteFailed;
        // The last moment a stop keeps every destination (and the archive) as it was.
        if (stop_.requested()) return stopped();
        // The read is kept before any output is handed over: a store that fails writes nothing
        // anywhere.
        std::optional<KeptRead> kept;
        if (keepsRead()) {
            auto stored = keep(read);
            if (!stored) return stored.error();
            kept = std::move(*stored);
        }
        if (const ReadExitCode handed = outputs_.handOver(bytes); handed != ReadExitCode::Done)
            return handed;
        bool same = true;
        if (inputs_.earlier) {
            const ZComparison comparison = compareWithEarlier(inputs_.earlier->contents, read.rows);
            printComparison(messages_, comparison);
            same = comparison.differences.empty();
        }
        if (kept && !printKept(*kept, read.records.printer.serialNumber)) same = false;
        return same ? ReadExitCode::Done : ReadExitCode::Differs;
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
    RunOutputs outputs_;
    bool stopShown_ = false;
};

}  // namespace

ReadExitCode runRead(const ReadOptions& options, std::FILE* messages, std::FILE* exportStream,
                     bool showProgress, StopRequest& stop, const PdfRenderer& renderPdf) {
    return ReadRun(options, messages, exportStream, showProgress, stop, renderPdf).run();
}

}  // namespace korvalen
