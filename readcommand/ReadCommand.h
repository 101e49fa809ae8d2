#pragma once

#include <QCommandLineOption>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <optional>

#include "casio/PrinterTypes.h"
#include "common/CommandLine.h"

namespace korvalen {

// korvalen-read: the window's connect, read and export without a window.
enum class ReadExitCode : int {
    Done = 0,
    Usage = 1,
    PortNotOpened = 2,
    WrongPort = 3,
    Communication = 4,
    WriteFailed = 5,
    Differs = 6,        // --compare: an earlier Z report differs or is missing
    BadInput = 7,       // an image, an earlier file or a signing key refused; a damaged archive
    ArchiveFailed = 8,  // the archive could not be opened, migrated, read or written
    Interrupted = 130,  // stopped by SIGINT, nothing written
    Terminated = 143,   // stopped by SIGTERM, nothing written
};

enum class ExportFormat { Log, Csv, Pdf };

struct ReadOptions {
    PrinterType model = PrinterType::CasioFp500;
    bool recogniseModel = false;  // --model auto (the default): the printer's answer tells
    QString port;  // COM<n>, a device path or rfc2217://HOST:PORT
    QString outFile;     // empty: standard output
    ExportFormat format = ExportFormat::Log;
    QString imageFile;    // --image: where to keep the read's fiscal memory image
    QString fromImage;    // --from-image: the image read instead of a printer
    QString verifyImage;  // --verify-image: the image to check, nothing read
    QString compareFile;  // --compare: the earlier export or image
    QString signingKey;   // --sign: the private key that signs the --image
    QString newKeyFile;   // --new-key: where a new signing key pair goes, nothing read
    QString operatorName;  // --operator: «Ανάγνωση από» of the audit report
    // --archive, else KORVALEN_ARCHIVE: where good reads are kept and compared; empty: nowhere.
    QString archive;
    bool archiveList = false;    // --archive-list: the archive's printers, nothing read
    bool archiveVerify = false;  // --archive-verify: the archive's hashes and chains checked
    QString fromArchive;         // --from-archive: the serial number whose archived read is out
    std::optional<QDate> archiveDay;  // --at: its latest read on or before this day
    bool newOnly = false;  // --new-only: the Z reports after the latest archived read
};

// The environment variable that names the archive when --archive does not.
inline constexpr const char* ArchiveEnvironmentVariable = "KORVALEN_ARCHIVE";

// korvalen-read's help description and options, for a CommandLine.
QString readDescription();
QList<QCommandLineOption> readCommandOptions();

// Parses `arguments` (program name first) with a CommandLine made of the two above and fills
// `options` when the outcome is Run; any other outcome is for CommandLine::report.
CommandLineOutcome parseReadArguments(CommandLine& commandLine, const QStringList& arguments,
                                      ReadOptions& options);

struct AuditReport;
class StopRequest;
// Makes the PDF of an audit report; empty when it could not. The report's drawing needs Qt Gui,
// which this library does without, so the program hands it in.
using PdfRenderer = std::function<QByteArray(const AuditReport& report)>;

// Connects, reads the fiscal memory and writes the export; messages go to `messages` (UTF-8,
// one line each, prefixed with their kind) and the export to the file or to `exportStream`.
// Progress goes to `messages` as well when `showProgress` is set. `renderPdf` makes the export of
// ExportFormat::Pdf. Every output is made whole beside its destination first and all are handed
// over together at the end: a failure, or `stop` requested (SIGINT, SIGTERM) before that, leaves
// every destination as it was. Returns a ReadExitCode.
ReadExitCode runRead(const ReadOptions& options, std::FILE* messages, std::FILE* exportStream,
                     bool showProgress, StopRequest& stop, const PdfRenderer& renderPdf = {});

}  // namespace korvalen
