/*
 * Turns command-line arguments into ReadOptions and runs one read from them, from a printer or
 * from an image. runRead settles the evidence and the output files before it connects, then
 * readAndExport turns the records into a table, the table into bytes, and the bytes into a file or
 * stream. The device and runRead share one StreamMessages, so that an unfinished progress line is
 * closed before a message follows it. Each step that fails prints its reason and returns its exit
 * code at once, which keeps the later steps from running.
 */
#include "readout/ReadCommand.h"

#include <csignal>
#include <exception>
#include <memory>
#include <optional>

#include "casio/CasioReader.h"
#include "casio/PrinterTypes.h"
#include "common/SignalStop.h"
#include "common/StopRequest.h"
#include "common/WriteTextFile.h"
#include "readout/AuditReport.h"
#include "readout/ConnectionTexts.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ImageCommand.h"
#include "readout/ReadTexts.h"
#include "readout/ZCsvExport.h"
#include "readout/ZExport.h"
#include "readout/ZIntegrity.h"
#include "readout/ZTable.h"
#include "serial/LineChoice.h"
#include "serial/PortNames.h"
#include "serial/SerialPort.h"

namespace korvalen {

namespace {

// MessageKind::None leaves the switch and gets the neutral word after it. There is no default
// case, so a compiler can warn when a new kind has no word here.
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
    // Flushed line by line, so that messages appear as they happen even when the stream is a
    // buffered pipe or file.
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
    // The carriage return goes back to the start of the line and no newline is written, so each
    // call draws over the one before. `progressShown_` remembers that the line is still open.
    void showProgress(qint64 received, qint64 expected) {
        // A percentage needs a known total: 512 of 2048 bytes gives 512 * 100 / 2048 = 25. A total
        // of zero or less shows the byte count alone, which also keeps the division from meeting
        // zero.
        if (expected > 0)
            std::fprintf(stream_, "\rreading: %lld / %lld bytes (%lld%%)", (long long)received,
                         (long long)expected, (long long)(received * 100 / expected));
        else
            std::fprintf(stream_, "\rreading: %lld bytes", (long long)received);
        std::fflush(stream_);
        progressShown_ = true;
    }
    // Does nothing when no progress line is open, so it may be called before any message. Clearing
    // the flag keeps a second call from adding an empty line.
    void endProgressLine() {
        if (!progressShown_) return;
        std::fputc('\n', stream_);
        progressShown_ = false;
    }

  private:
    std::FILE* stream_;
    bool progressShown_ = false;
};

// Which options do not go together with the image options.
std::optional<QString> imageOptionRefusal(const CommandLine& commandLine) {
    // The first match in the list's order is the one named, not the first one typed: with --out
    // and --port both given, the refusal names --port.
    if (commandLine.isSet("verify-image")) {
        for (const char* other :
             {"model", "port", "out", "format", "image", "from-image", "compare", "operator"})
            if (commandLine.isSet(other))
                return QStringLiteral("--verify-image takes no --%1").arg(QLatin1String(other));
    }
    // --out, --format, --compare and --operator stay allowed, since an image still goes through
    // the same export as a printer's read. --verify-image together with --from-image was already
    // refused above.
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

// Why --out cannot be written, one line; a pipe without a reader is the user's to mend, in Greek.
void printWriteFailure(std::FILE* messages, const QString& fileName, WriteResult result,
                       const QString& reason) {
    // The missing reader is the whole explanation here, so `reason` is left out of this message;
    // the other failures quote it.
    if (result == WriteResult::NoReader)
        printLine(messages, MessageKind::Error,
                  QStringLiteral("Κανένα πρόγραμμα δεν διαβάζει από τον σωλήνα %1· η εξαγωγή δεν "
                                 "γράφτηκε")
                      .arg(fileName));
    else
        printLine(messages, MessageKind::Error,
                  QStringLiteral("cannot write %1: %2").arg(fileName, reason));
}

// Writes the finished export to `target`, or to `exportStream` when `target` is null. It prints
// the reason of a failure itself, so the caller only has to pass the code on.
ReadExitCode writeExport(const ReadOptions& options, TextFileTarget* target,
                         const QByteArray& bytes, std::FILE* messages, std::FILE* exportStream) {
    if (!target) {
        // The flush counts as part of the write: fwrite may only have filled the buffer, and a
        // full disk or a closed pipe can then show up no earlier than in fflush.
        const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()),
                                         exportStream) == std::size_t(bytes.size()) &&
                             std::fflush(exportStream) == 0;
        if (written) return ReadExitCode::Done;
        printLine(messages, MessageKind::Error, QStringLiteral("cannot write the export"));
        return ReadExitCode::WriteFailed;
    }
    QString reason;
    // `target` already went through prepare() in runRead; a failure here is one that arose since
    // then or that prepare() could not find.
    const WriteResult result = target->write(bytes, &reason);
    if (result == WriteResult::Done) return ReadExitCode::Done;
    printWriteFailure(messages, options.outFile, result, reason);
    return ReadExitCode::WriteFailed;
}

// What an auditor must look at, one line each; the export does not change for them.
void printIntegrityFindings(std::FILE* stream, const std::vector<ZRow>& rows) {
    for (const IntegrityFinding& finding : integrityFindings(rows))
        std::fprintf(stream, "integrity: Z %d: %s\n", int(finding.z),
                     finding.text.toUtf8().constData());
    std::fflush(stream);
}

// The export of a good read in the chosen format; empty when the PDF could not be made.
QByteArray exportBytes(const PrinterStatus& printer, const ReadOptions& options,
                       const ZTable& table, const PdfRenderer& renderPdf,
                       const QString& imageSha256, DateTime readAt, const ReadEvidence& evidence,
                       const FiscalMemoryRecords& records) {
    // Log and Csv are made from the table alone and return here. Pdf leaves the switch, because
    // its report also needs the evidence and the header changes.
    switch (options.format) {
        case ExportFormat::Log:
            return exportZTable(table);
        case ExportFormat::Csv:
            // The model decides whether the second signature is part of the CSV, so options.model
            // must be the type that was really read.
            return csvZTable(table, casioModel(options.model).secondSignature);
        case ExportFormat::Pdf:
            break;
    }
    // Without a renderer the result is empty, which readAndExport reports as a PDF that cannot be
    // made.
    if (!renderPdf) return {};
    AuditReport report =
        makeAuditReport(options.model, printer.serialNumber, options.port, readAt, table.rows());
    report.imageSha256 = imageSha256;
    report.readUtcOffset = evidence.readUtcOffset();
    report.operatorName = options.operatorName;
    report.businessLines = auditBusinessLines(records.headerChanges);
    return renderPdf(report);
}

// Maps how a read ended to the exit status of the process. A new ReadResult without a case of its
// own ends as Communication.
ReadExitCode exitCodeOf(ReadResult result, const SignalStop& stopSignals) {
    switch (result) {
        case ReadResult::Done:
            return ReadExitCode::Done;
        case ReadResult::PortNotOpened:
            return ReadExitCode::PortNotOpened;
        case ReadResult::WrongPort:
            return ReadExitCode::WrongPort;
        case ReadResult::Stopped:
            // Only SIGTERM gives Terminated. Another signal, or a stop with no signal recorded,
            // gives Interrupted.
            return stopSignals.signalNumber() == SIGTERM ? ReadExitCode::Terminated
                                                     : ReadExitCode::Interrupted;
        // These three share one exit code; the message printed before it is what tells them apart.
        case ReadResult::CommunicationProblem:
        case ReadResult::OtherPrinterType:
        case ReadResult::PrinterError:
            break;
    }
    return ReadExitCode::Communication;
}

// Does everything after a successful connect: reads, reports, exports and finishes the evidence.
// The device must already have its stop request and the evidence attached, because the read starts
// on the first line. Exceptions pass through to runRead, which words them.
ReadExitCode readAndExport(FiscalMemoryDevice& device, const ReadOptions& options,
                           TextFileTarget* target, StreamMessages& sink, std::FILE* messages,
                           std::FILE* exportStream, const PdfRenderer& renderPdf,
                           ReadEvidence& evidence, const SignalStop& stopSignals,
                           TextFileTarget* imageTarget) {
    const ReadOutcome outcome = readFiscalMemory(device);
    sink.endProgressLine();
    for (const DeviceNote& note : outcome.notes) printLine(messages, note.kind, note.text);
    // A read stopped after its last answer is stopped all the same: nothing is written.
    if (outcome.result != ReadResult::Done || stopSignals.signalNumber() != 0) {
        // The outcome is copied so that its result can be replaced: the message and the exit code
        // are both taken from `shown` and therefore agree, even when the read itself had ended as
        // Done.
        ReadOutcome shown = outcome;
        if (stopSignals.signalNumber() != 0) shown.result = ReadResult::Stopped;
        const ReadMessage message = readFailureMessage(shown);
        printLine(messages, message.kind, message.text);
        return exitCodeOf(shown.result, stopSignals);
    }
    ZTable table;
    showRecords(table, outcome.records);
    const std::vector<ZRow> rows = table.rows();
    printIntegrityFindings(messages, rows);
    // The image kept of the read is closed first: the report names its hash.
    evidence.seal(outcome.records.printer, options);
    const QByteArray bytes =
        exportBytes(outcome.records.printer, options, table, renderPdf, evidence.imageSha256(),
                    evidence.readEnd(), evidence, outcome.records);
    // Even an empty table makes a PDF of one page; no bytes means it could not be made.
    if (options.format == ExportFormat::Pdf && bytes.isEmpty()) {
        printLine(messages, MessageKind::Error, QStringLiteral("cannot make the PDF"));
        return ReadExitCode::WriteFailed;
    }
    // A failed export returns before evidence.finish(), the one call here that is given
    // `imageTarget`. After a good export, the code of finish() becomes the result of the whole
    // run.
    const ReadExitCode written = writeExport(options, target, bytes, messages, exportStream);
    if (written != ReadExitCode::Done) return written;
    return evidence.finish(outcome.records.printer, options, rows, imageTarget, messages);
}

}  // namespace

// The exit numbers are written out by hand in this text, so a change to ReadExitCode has to be
// repeated here.
QString readDescription() {
    return QStringLiteral(
        "Reads the fiscal memory of a CASIO fiscal printer on its fiscal-memory port (ΘΑΦΜ) and\n"
        "writes the export, as the window's «Ανάγνωση» and «Αποθήκευση σε αρχείο» do.\n"
        "Messages go to standard error, one line each, with their kind first.\n"
        "\n"
        "Exit status: 0 done, 1 usage, 2 port not opened, 3 wrong port wiring,\n"
        "4 communication problem, 5 export not written (--out is checked before the read),\n"
        "6 --compare found differences, 7 an image or earlier file refused.\n"
        "On a failure nothing is written.");
}

// parseReadArguments and imageOptionRefusal look these options up by the same literal names, so a
// renamed option must be changed there too. Of all of them only --format has a default value,
// which is why the parser can check it without asking whether it was given.
QList<QCommandLineOption> readCommandOptions() {
    return {
        {"model",
         "Printer type (required): fp500 or fp600 for the FP-500/FP-600 family (the window's "
         "«Casio FP500 / FP600»; an FP-600 is read as an FP-500), fp700 for «Casio FP700».",
         "model"},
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
         "Compare the Z reports read with an earlier export (log or csv) or image <file>: one "
         "line per report that differs or is missing; exit 6 when any does.",
         "file"},
        {"operator",
         "The audit report's «Ανάγνωση από» (--format pdf): who made the read, up to 60 "
         "characters without control characters. Default: left blank.",
         "name"},
    };
}

// Fills `options` step by step and stops at the first fault. The image options are read first,
// because they decide which of the others are refused, needed or not looked at. On a fault
// `options` may be partly filled and should not be used.
CommandLineOutcome parseReadArguments(CommandLine& commandLine, const QStringList& arguments,
                                      ReadOptions& options) {
    const CommandLineOutcome outcome = commandLine.parse(arguments);
    if (outcome != CommandLineOutcome::Run) return outcome;
    options.imageFile = commandLine.value("image");
    options.fromImage = commandLine.value("from-image");
    options.verifyImage = commandLine.value("verify-image");
    options.compareFile = commandLine.value("compare");
    options.operatorName = commandLine.value("operator");
    if (!isAcceptableOperatorName(options.operatorName))
        return commandLine.fail(
            QStringLiteral("--operator takes up to %1 characters without control characters")
                .arg(OperatorNameMaxLength));
    if (const auto refusal = imageOptionRefusal(commandLine)) return commandLine.fail(*refusal);
    // A verification uses neither format, output, model nor port, so those members keep the values
    // they came with.
    if (!options.verifyImage.isEmpty()) return CommandLineOutcome::Run;
    // Compared in lower case, so PDF is taken as pdf; the refusal below quotes the value as it was
    // typed.
    const QString format = commandLine.value("format").toLower();
    if (format != QLatin1String("log") && format != QLatin1String("csv") &&
        format != QLatin1String("pdf"))
        return commandLine.fail(QStringLiteral("--format takes log, csv or pdf, not %1")
                                    .arg(commandLine.value("format")));
    options.format = format == QLatin1String("csv")   ? ExportFormat::Csv
                     : format == QLatin1String("pdf") ? ExportFormat::Pdf
                                                      : ExportFormat::Log;
    options.outFile = commandLine.value("out");
    // A read from an image has no --model or --port to check. options.model and options.port stay
    // as they were, and runRead calls evidence.adjust() before it uses them.
    if (!options.fromImage.isEmpty()) return CommandLineOutcome::Run;
    if (!commandLine.isSet("model") || !commandLine.isSet("port"))
        return commandLine.fail(QStringLiteral("--model and --port are required"));
    // Lower-cased before the lookup, so FP700 is accepted like fp700.
    const auto model = printerTypeFromKey(commandLine.value("model").toLower().toLatin1());
    if (!model)
        return commandLine.fail(QStringLiteral("--model takes fp500, fp600 or fp700, not %1")
                                    .arg(commandLine.value("model")));
    // COM0 or COM300 would otherwise open a file of that name in the current folder.
    const QString port = commandLine.value("port");
    if (looksLikeComName(port) && !comNumberOfName(port))
        return commandLine.fail(QStringLiteral("--port takes COM%1 to COM%2, not %3")
                                    .arg(FirstComNumber)
                                    .arg(LastComNumber)
                                    .arg(port));
    // Set last, after both values have passed their checks.
    options.model = *model;
    options.port = port;
    return CommandLineOutcome::Run;
}

// Runs one command to its exit code. Bad input and unwritable files are found before the
// connection is made, so they cost no time on the printer. `options` is a copy because
// evidence.adjust() may change it, while `requested` stays as the user gave it.
ReadExitCode runRead(const ReadOptions& requested, std::FILE* messages, std::FILE* exportStream,
                     bool showProgress, const PdfRenderer& renderPdf) {
    // Verification ends here: no device is made and no output file is prepared.
    if (!requested.verifyImage.isEmpty())
        return verifyImageFile(requested.verifyImage, exportStream, messages);
    ReadEvidence evidence;
    if (!evidence.prepare(requested, messages)) return ReadExitCode::BadInput;
    ReadOptions options = requested;
    evidence.adjust(options);
    StreamMessages sink(messages);
    // A file that cannot be written is found out before a long read, not after it.
    const auto prepared = [messages](const QString& fileName) {
        // Gives back a prepared target, or null once the reason has been printed. Below, null for
        // a named file therefore means failure, while a target left null because no file was named
        // is normal.
        auto target = std::make_unique<TextFileTarget>(fileName);
        QString reason;
        if (const WriteResult result = target->prepare(&reason); result != WriteResult::Done) {
            printWriteFailure(messages, fileName, result, reason);
            target.reset();
        }
        return target;
    };
    std::unique_ptr<TextFileTarget> target;
    if (!options.outFile.isEmpty() && !(target = prepared(options.outFile)))
        return ReadExitCode::WriteFailed;
    std::unique_ptr<TextFileTarget> imageTarget;
    if (!options.imageFile.isEmpty() && !(imageTarget = prepared(options.imageFile)))
        return ReadExitCode::WriteFailed;
    SerialPort* replayPort = evidence.makeReplayPort();
    // The device is given the address of `sink`, so `sink` is declared first and is destroyed
    // after it.
    CasioReader device(options.model, LineChoice{options.port, {}, 38400}, &sink, replayPort);
    if (showProgress)
        device.setProgress(
            [&sink](qint64 received, qint64 expected) { sink.showProgress(received, expected); });
    // Both are set up before connect(), so a signal that arrives while connecting already asks for
    // a stop. `stop` comes first because `stopSignals` refers to it.
    StopRequest stop;
    SignalStop stopSignals(stop);
    device.setStopRequest(&stop);
    evidence.attach(device, options);
    try {
        const Connection connection = device.connect();
        if (!connection.lineOpen) {
            printLine(messages, MessageKind::Error, portErrorText(connection.lineError));
            return ReadExitCode::PortNotOpened;
        }
        return readAndExport(device, options, target.get(), sink, messages, exportStream,
                             renderPdf, evidence, stopSignals, imageTarget.get());
    } catch (const SerialPortError& error) {
        // The port refused a write: the line is gone.
        sink.endProgressLine();
        // The progress line was ended first, so that this message starts on a line of its own.
        printLine(messages, MessageKind::Error, lineLostText(QString::fromUtf8(error.what())));
        return ReadExitCode::Communication;
    } catch (const std::exception& error) {
        sink.endProgressLine();
        printLine(messages, MessageKind::Error,
                  communicationProblemText() + ": " + QString::fromUtf8(error.what()));
        return ReadExitCode::Communication;
    }
}

}  // namespace korvalen
