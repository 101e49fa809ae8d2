// korvalen-read's command line: its help, its options and what goes with what.
#include <QDate>
#include <optional>
#include <string_view>

#include "casio/PrinterTypes.h"
#include "common/SameFile.h"
#include "image/FiscalMemoryImage.h"
#include "readcommand/ReadCommand.h"
#include "readout/AuditReport.h"
#include "serial/PortNames.h"

namespace korvalen {

namespace {

// Which options do not go together with the image and key options.
std::optional<QString> imageOptionRefusal(const CommandLine& commandLine) {
    // Asks isSet rather than the value, because --model and --format have defaults: their values
    // are there even when nobody typed them, and a command could then never run alone. Even a
    // typed --model auto counts as given and is refused.
    if (commandLine.isSet("new-key")) {
        // The list names what is refused, not what is allowed, so an option added to
        // readCommandOptions is accepted beside this one until it is put here. Its order decides
        // which clash is told when there are several: --new-key k --out o --port p is answered
        // with --port.
        for (const char* other : {"model", "port", "out", "format", "image", "from-image",
                                  "verify-image", "compare", "sign", "archive", "archive-list",
                                  "archive-verify", "from-archive", "at", "new-only"})
            if (commandLine.isSet(other))
                return QStringLiteral("--new-key takes no --%1").arg(QLatin1String(other));
    }
    // Checking an image ends the parse early with Run, so an option that has no effect there has
    // to be refused here or it would be dropped without a word.
    if (commandLine.isSet("verify-image")) {
        // --new-key is not listed because the block above has already refused that pair, naming
        // --new-key first.
        for (const char* other : {"model", "port", "out", "format", "image", "from-image",
                                  "compare", "sign", "operator", "archive", "archive-list",
                                  "archive-verify", "from-archive", "at", "new-only"})
            if (commandLine.isSet(other))
                return QStringLiteral("--verify-image takes no --%1").arg(QLatin1String(other));
    }
    // A replay writes no image: the image it reads keeps the signature it has, or none.
    if (commandLine.isSet("sign") && commandLine.isSet("from-image"))
        return QStringLiteral("--from-image takes no --sign: a replay writes no image to sign");
    // Comes after the replay check on purpose: --from-image with --sign would also fail here, and
    // the advice to add --image would lead straight to another refusal, as a replay takes no
    // --image.
    if (commandLine.isSet("sign") && !commandLine.isSet("image"))
        return QStringLiteral("--sign needs --image: it signs the image kept of the read");
    // A replay still goes with --out, --format, --compare, --operator and --archive; only what
    // describes a live printer, or would record one, is turned away.
    if (commandLine.isSet("from-image")) {
        for (const char* other : {"model", "port", "image"})
            if (commandLine.isSet(other))
                return QStringLiteral(
                           "--from-image takes no --%1: the image says which printer "
                           "it read")
                    .arg(QLatin1String(other));
    }
    // No text means no objection from these options; parseReadArguments turns any text returned
    // into a failed command line.
    return std::nullopt;
}

// Which options do not go together with the archive's own.
std::optional<QString> archiveOptionRefusal(const CommandLine& commandLine) {
    // Both commands work on the archive alone, so --archive is the one value option left out of
    // the list below. They also exclude each other: --archive-list --archive-verify is answered
    // with "--archive-list takes no --archive-verify".
    for (const char* command : {"archive-list", "archive-verify"}) {
        if (!commandLine.isSet(command)) continue;
        // The list is shared, so it holds both commands and the loop has to pass over the one
        // being checked, or each would refuse itself. The string_view makes that a comparison of
        // text; two plain const char* would be compared by address.
        for (const char* other :
             {"model", "port", "out", "format", "image", "from-image", "verify-image", "compare",
              "sign", "new-key", "operator", "archive-list", "archive-verify", "from-archive", "at",
              "new-only"})
            if (other != std::string_view(command) && commandLine.isSet(other))
                return QStringLiteral("--%1 takes no --%2")
                    .arg(QLatin1String(command), QLatin1String(other));
    }
    // What stays free is what shapes the output of a stored read: --out, --format, --compare,
    // --operator and --at. The pair with --new-only is refused by the next block.
    if (commandLine.isSet("from-archive")) {
        for (const char* other : {"model", "port", "image", "from-image", "sign"})
            if (commandLine.isSet(other))
                return QStringLiteral(
                           "--from-archive takes no --%1: the archived read says which printer "
                           "it read")
                    .arg(QLatin1String(other));
    }
    // Only a live read can be cut short after the latest archived one; a replay and an archived
    // read both come out of storage. That an archive is named at all is checked later, in
    // parseArchiveOptions.
    if (commandLine.isSet("new-only")) {
        for (const char* other : {"from-image", "from-archive"})
            if (commandLine.isSet(other))
                return QStringLiteral("--new-only takes no --%1: it reads a printer")
                    .arg(QLatin1String(other));
    }
    // Tested before the day itself is parsed, so --at with a malformed day and no --from-archive
    // is told about the missing option, not about the date.
    if (commandLine.isSet("at") && !commandLine.isSet("from-archive"))
        return QStringLiteral("--at needs --from-archive");
    return std::nullopt;
}

// Two options naming one file: the second write would destroy the first, or an export the image
// it was made of (the only evidence of the read), or the signing key.
std::optional<QString> samePathRefusal(const ReadOptions& options) {
    // Works on the filled options, not on the command line, so outFile, imageFile, fromImage,
    // compareFile and signingKey must be set before the call. Options not given arrive as empty
    // strings. The labels are the texts the user sees in the refusal.
    const auto same = firstSameFile({{QStringLiteral("--out"), options.outFile},
                                     {QStringLiteral("--image"), options.imageFile},
                                     {QStringLiteral("--from-image"), options.fromImage},
                                     {QStringLiteral("--compare"), options.compareFile},
                                     {QStringLiteral("--sign"), options.signingKey}});
    if (!same) return std::nullopt;
    // One arg call with three texts fills the places in a single pass, so a file name that itself
    // contains %1 or %2 is shown as it is.
    return QStringLiteral("%1 and %2 name the same file (%3)")
        .arg(same->first, same->second, same->fileName);
}

}  // namespace

// The exit numbers are written out by hand and have to follow ReadExitCode: a code added or
// renumbered there needs its line here. The line breaks are part of the text.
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
        "image included, before any output is written. An image the archive holds already is\n"
        "not stored again; one older than the printer's latest read is compared with the read\n"
        "just before it and not stored (an information: line says so).");
}

// The third field names the option's value; where it is empty, as for archive-list or new-only,
// the option is a plain switch that takes none. A fourth field is the default, which value()
// returns when the option is absent. The names are repeated as literals in the refusal lists and
// in the parsing below, so renaming one means changing it there too.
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
    // A given --archive wins outright: the environment is not looked at, even when the value given
    // is blank.
    options.archive = commandLine.isSet("archive")
                          ? commandLine.value("archive")
                          : qEnvironmentVariable(ArchiveEnvironmentVariable);
    // Only a typed blank is an error. An unset or blank KORVALEN_ARCHIVE means that no archive was
    // asked for, and an ordinary read goes on without one.
    if (commandLine.isSet("archive") && options.archive.trimmed().isEmpty())
        return commandLine.fail(
            QStringLiteral("--archive takes a file or a postgresql:// address"));
    options.archiveList = commandLine.isSet("archive-list");
    options.archiveVerify = commandLine.isSet("archive-verify");
    options.fromArchive = commandLine.value("from-archive");
    options.newOnly = commandLine.isSet("new-only");
    // A blank --archive has been refused by now, so this fires when the option is absent and the
    // environment variable is unset or blank. These four have nothing to work on without an
    // archive.
    for (const char* command : {"archive-list", "archive-verify", "from-archive", "new-only"})
        if (commandLine.isSet(command) && options.archive.trimmed().isEmpty())
            return commandLine.fail(
                QStringLiteral("--%1 needs --archive or %2")
                    .arg(QLatin1String(command), QLatin1String(ArchiveEnvironmentVariable)));
    // The serial number must not be empty, because parseReadArguments recognises this mode by a
    // non-empty fromArchive; an empty one would fall through and be answered with a demand for
    // --port.
    if (commandLine.isSet("from-archive") && options.fromArchive.trimmed().isEmpty())
        return commandLine.fail(QStringLiteral("--from-archive takes a serial number"));
    if (commandLine.isSet("at")) {
        // A day that is not in the calendar gives an invalid QDate as well, so 2023-02-29 is
        // refused just like a word. Without --at, archiveDay keeps no value, which stands for no
        // limit on the day.
        const QDate day = QDate::fromString(commandLine.value("at"), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return commandLine.fail(QStringLiteral("--at takes a day as YYYY-MM-DD, not %1")
                                        .arg(commandLine.value("at")));
        options.archiveDay = day;
    }
    return CommandLineOutcome::Run;
}

// The last step of both ways that end in an export, once every path is in the options; it gives
// the refusal the same outcome type as the other checks.
CommandLineOutcome refuseSameFile(CommandLine& commandLine, const ReadOptions& options) {
    if (const auto refusal = samePathRefusal(options)) return commandLine.fail(*refusal);
    return CommandLineOutcome::Run;
}

}  // namespace

// The checks run from the most general to those of a live read, and each mode returns as soon as
// it has what it needs. Fields of later steps then keep the values the caller passed in, so it
// should hand over a fresh ReadOptions. A failure can leave some fields already filled.
CommandLineOutcome parseReadArguments(CommandLine& commandLine, const QStringList& arguments,
                                      ReadOptions& options) {
    // An outcome other than Run, already decided by the parser, goes back untouched and before any
    // option is read.
    const CommandLineOutcome outcome = commandLine.parse(arguments);
    if (outcome != CommandLineOutcome::Run) return outcome;
    options.imageFile = commandLine.value("image");
    options.fromImage = commandLine.value("from-image");
    options.verifyImage = commandLine.value("verify-image");
    options.compareFile = commandLine.value("compare");
    options.signingKey = commandLine.value("sign");
    options.newKeyFile = commandLine.value("new-key");
    options.operatorName = commandLine.value("operator");
    // Runs whether or not --operator was given, so the empty name, which leaves the field blank,
    // has to count as acceptable.
    if (!isAcceptableOperatorName(options.operatorName))
        return commandLine.fail(
            QStringLiteral("--operator takes up to %1 characters without control characters")
                .arg(OperatorNameMaxLength));
    // Must come before the early return below, which would otherwise accept --verify-image
    // together with, say, --port and quietly ignore the latter.
    if (const auto refusal = imageOptionRefusal(commandLine)) return commandLine.fail(*refusal);
    // Neither checking an image nor making a key touches the archive or a port. Returning here
    // means KORVALEN_ARCHIVE is not read, so a value set for other runs has no influence on these
    // two.
    if (!options.verifyImage.isEmpty() || !options.newKeyFile.isEmpty())
        return CommandLineOutcome::Run;
    // Combinations are refused before any archive value is judged, so the user hears first about
    // options that cannot go together and only then about a blank or malformed one.
    if (const auto refusal = archiveOptionRefusal(commandLine)) return commandLine.fail(*refusal);
    if (const CommandLineOutcome archive = parseArchiveOptions(commandLine, options);
        archive != CommandLineOutcome::Run)
        return archive;
    // Listing and verifying need only the archive's location; going on would demand a --port.
    if (options.archiveList || options.archiveVerify) return CommandLineOutcome::Run;
    // Lower case makes --format CSV the same as csv, while the refusal quotes what was typed. An
    // absent --format arrives as its default, log, and passes the same test.
    const QString format = commandLine.value("format").toLower();
    if (format != QLatin1String("log") && format != QLatin1String("csv") &&
        format != QLatin1String("pdf"))
        return commandLine.fail(QStringLiteral("--format takes log, csv or pdf, not %1")
                                    .arg(commandLine.value("format")));
    // Log is whatever remains, which holds only because the test above let through three words. A
    // new format needs the test, its message and this choice changed together, or it would be
    // exported as a log.
    options.format = format == QLatin1String("csv")   ? ExportFormat::Csv
                     : format == QLatin1String("pdf") ? ExportFormat::Pdf
                                                      : ExportFormat::Log;
    options.outFile = commandLine.value("out");
    // Neither mode has a port to ask for. The model stays at its initial value with recogniseModel
    // false, so in these modes options.model says nothing about the printer that was read.
    if (!options.fromImage.isEmpty() || !options.fromArchive.isEmpty())
        return refuseSameFile(commandLine, options);
    if (!commandLine.isSet("port")) return commandLine.fail(QStringLiteral("--port is required"));
    const QByteArray modelKey = commandLine.value("model").toLower().toLatin1();
    // For auto the FP-500 type is just a starting value, and recogniseModel tells the reader not
    // to take it as the user's choice. Any other word is looked up: FP700 becomes fp700 and gives
    // that type, while an unknown word gives no type and is refused below.
    options.recogniseModel = modelKey == "auto";
    const auto model =
        options.recogniseModel ? PrinterType::CasioFp500 : printerTypeFromKey(modelKey);
    if (!model)
        return commandLine.fail(QStringLiteral("--model takes auto, fp500, fp600 or fp700, not %1")
                                    .arg(commandLine.value("model")));
    // COM0 or COM300 would otherwise open a file of that name in the current folder.
    const QString port = commandLine.value("port");
    // Refuses a name shaped like COM<n> that yields no usable number; COM3 and /dev/ttyUSB0 go on.
    // The limits come from the constants, but the help of --port spells out 1 to 255 and must be
    // kept in step. The port is filled in last, so a % in it is not taken for a place to fill.
    if (looksLikeComName(port) && !comNumberOfName(port))
        return commandLine.fail(QStringLiteral("--port takes COM%1 to COM%2, not %3")
                                    .arg(FirstComNumber)
                                    .arg(LastComNumber)
                                    .arg(port));
    // The port goes into the image's header, which keeps no longer text.
    if (port.size() > FiscalMemoryImage::MaxHeaderText)
        return commandLine.fail(QStringLiteral("--port takes at most %1 characters")
                                    .arg(FiscalMemoryImage::MaxHeaderText));
    // Safe to dereference only after the check for an unknown model above. Model and port are
    // stored once both have passed, so a refused port never reaches the options.
    options.model = *model;
    options.port = port;
    return refuseSameFile(commandLine, options);
}

}  // namespace korvalen
