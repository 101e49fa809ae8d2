/*
 * Carries out korvalen-read's archive commands and turns each outcome into lines and an exit code.
 * openReadArchive hands out the archive that the others work on. Results go to `out` and faults to
 * `messages`, and the result lines are gathered before any is printed, so a failed query leaves
 * `out` untouched.
 */
#include "readcommand/ArchiveCommand.h"

#include "archive/Archive.h"
#include "archive/ArchiveTexts.h"
#include "common/PrintableText.h"
#include "readcommand/ReadCommand.h"

namespace korvalen {

namespace {

void printLines(std::FILE* out, const QStringList& lines) {
    // The temporary from toUtf8() lives until the fprintf call is over, so its pointer stays valid
    // for the print.
    for (const QString& line : lines) std::fprintf(out, "%s\n", line.toUtf8().constData());
    std::fflush(out);
}

}  // namespace

void printArchiveFault(std::FILE* messages, const ArchiveFault& fault) {
    // The reason may quote the database's own text: escaped, it stays one line.
    std::fprintf(messages, "error: %s\n", printableText(fault.message).toUtf8().constData());
    std::fflush(messages);
}

Expected<std::unique_ptr<Archive>, ReadExitCode> openReadArchive(const QString& location,
                                                                 std::FILE* messages) {
    auto archive = Archive::open(location);
    if (!archive) {
        printArchiveFault(messages, archive.error());
        return unexpected(ReadExitCode::ArchiveFailed);
    }
    // A unique_ptr cannot be copied, so it is moved out, and the caller then owns the archive.
    return std::move(*archive);
}

ReadExitCode listArchive(Archive& archive, std::FILE* out, std::FILE* messages) {
    const auto printers = archive.printers();
    if (!printers) {
        printArchiveFault(messages, printers.error());
        return ReadExitCode::ArchiveFailed;
    }
    // An archive without printers prints nothing and still counts as Done.
    QStringList lines;
    for (const PrinterSummary& printer : *printers) lines << printerListLine(printer);
    printLines(out, lines);
    return ReadExitCode::Done;
}

ReadExitCode verifyArchive(Archive& archive, std::FILE* out, std::FILE* messages) {
    const auto report = archive.verify();
    if (!report) {
        printArchiveFault(messages, report.error());
        return ReadExitCode::ArchiveFailed;
    }
    QStringList lines;
    for (const DamagedRead& read : report->damaged) lines << damagedReadLine(read);
    lines << verifySummaryLine(*report);
    printLines(out, lines);
    // Damage is a finding and not a failure of the archive: the whole report is printed first, and
    // only the exit code tells the two apart.
    return report->damaged.empty() ? ReadExitCode::Done : ReadExitCode::BadInput;
}

Expected<ArchivedRead, ReadExitCode> archivedReadOf(Archive& archive, const QString& serialNumber,
                                                    std::optional<QDate> day, std::FILE* messages) {
    // Both steps below fail through this, so a missing read gives the same exit code whether the
    // search or the load finds it missing.
    const auto failed = [&](const ArchiveFault& fault) {
        printArchiveFault(messages, fault);
        return unexpected(fault.kind == ArchiveFaultKind::NotFound ? ReadExitCode::BadInput
                                                                   : ReadExitCode::ArchiveFailed);
    };
    // The search yields only which read it is; its id then fetches the contents.
    const auto latest = archive.latestRead(serialNumber, day);
    if (!latest) return failed(latest.error());
    auto read = archive.loadRead(latest->id);
    if (!read) return failed(read.error());
    return std::move(*read);
}

}  // namespace korvalen
