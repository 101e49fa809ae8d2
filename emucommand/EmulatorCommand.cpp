/*
 * Turns a command line into a running emulated printer. The option table feeds the parser, and
 * readSettings then checks the values and gathers them in one Settings: the memory or image first,
 * then the faults, then the line and protocol numbers. The first refused value ends the reading
 * with a usage error, before an emulator exists. With good settings, runEmulatorCommand configures
 * the engine, lets a recorded image answer in its place if one was given, puts the server on top,
 * prints the address and stays in the event loop.
 */
#include "emucommand/EmulatorCommand.h"

#include <QCoreApplication>
#include <cstdio>
#include <limits>
#include <optional>

#include "common/CommandLine.h"
#include "emulator/AdapterHoldBack.h"
#include "emulator/CasioEmulator.h"
#include "emulator/EmulatorServer.h"
#include "emulator/MemoryGenerator.h"
#include "emulator/MemoryTamper.h"
#include "image/ImagePrinter.h"

namespace korvalen::emu {

namespace {

// Holds the checked values between readSettings and runEmulatorCommand. It is complete only when
// readSettings returned true; after a refusal it may be partly filled and must not be used.
struct Settings {
    // Left as constructed when --image is given, since the answers then come from `image`.
    FiscalMemory memory;
    EmulatorFaults faults;
    EmulatorServer::Options server;
    quint16 port = 0;
    int chunk = 256;
    HeaderOrder header = HeaderOrder::AA22FD;
    QString frameLog;
    // Having a value is what makes runEmulatorCommand install the recorded answers.
    std::optional<FiscalMemoryImage> image;
    struct Failure {
        QByteArray prefix;
        int code;
    };
    // Kept in command-line order and passed to the engine once it exists.
    std::vector<Failure> failures;
};

// These limits and the default count go into both the help texts and the checks, so a change here
// keeps the two in step.
constexpr int MaxZReports = 9999;
constexpr int DefaultZReports = 300;
constexpr qint64 MaxBaud = 4'000'000;
constexpr int MaxChunk = 900;  // the emulator sends no larger block
constexpr int MaxDeviceCode = 999;
constexpr int MaxAdapterLatencyMs = 255;  // an FTDI chip's latency timer goes no higher

QString description() {
    return QStringLiteral(
        "An emulated CASIO FP-500/FP-600/FP-700 fiscal printer on an RFC 2217 serial port on\n"
        "127.0.0.1; the first line on standard output is the address to open.\n"
        "A value out of its range, or an option that would be ignored, is a usage error (exit 1).");
}

// An option with a fourth entry has a default and is read without asking whether it was given.
// Those without one, such as --model, --generate and --seed, are tested with isSet first, because
// giving them at all can conflict with --fixture or --image. The default texts are parsed like
// typed ones, so they must lie within the ranges checked below.
QList<QCommandLineOption> options() {
    return {
        {"model",
         "Printer model of the generated memory: fp500, fp600 (the same memory as fp500) or "
         "fp700. Default: fp700. With --fixture it may only name the fixture's own model.",
         "model"},
        {"image",
         "Be the printer a fiscal memory image recorded (korvalen-read --image <file>): every "
         "frame is answered as the printer answered it; a frame the image holds no answer for "
         "gets the printer's error answer and is named on standard error. Excludes --model, "
         "--fixture, --generate, --seed, --chunk, --header-order, --wrong-port, "
         "--fail-command and --tamper.",
         "file"},
        {"fixture",
         "Fiscal memory from a JSON fixture file or a built-in fixture name "
         "(emulator/fixtures/). Excludes --generate and --seed.",
         "file"},
        {"generate",
         QStringLiteral("A generated fiscal memory of N Z reports, 0 to %1. Default: %2 "
                        "without --fixture. With the same --seed a larger N keeps every record "
                        "of a smaller one, as a later visit to the same printer finds them.")
             .arg(MaxZReports)
             .arg(DefaultZReports),
         "N"},
        {"seed", "Seed of the generated memory, a whole number from 0. Default: 1.", "seed"},
        {"tamper",
         QStringLiteral("Change one stored field of Z report Z in the memory: FIELD is one of %1 "
                        "(date as YYYY-MM-DD HH:MM). May be given more than once.")
             .arg(zTamperFields().join(QStringLiteral(", "))),
         "Z:FIELD:VALUE"},
        {"header-change-at",
         "In the generated memory, a header change with a new tax number (AFM) at each Z "
         "report of the list. The other --*-at options likewise.",
         "Z[,Z...]"},
        {"intervention-at", "A fault record counting an intervention at each Z of the list.",
         "Z[,Z...]"},
        {"fault-at", "A fault record counting a fault at each Z of the list.", "Z[,Z...]"},
        {"disconnection-at", "One more disconnection counted from each Z of the list on.",
         "Z[,Z...]"},
        {"date-after-clock-at",
         "Each Z of the list dated 30 days after the printer's clock, so that a read finds it "
         "after its own time.",
         "Z[,Z...]"},
        {"port", "TCP port on 127.0.0.1, 0 to 65535 (0: a free one). Default: 0.", "port", "0"},
        {"baud",
         QStringLiteral("Line speed in bit/s to pace both directions at, 10 bits a byte, 0 to %1 "
                        "(0: unpaced). Default: 38400.")
             .arg(MaxBaud),
         "baud", "38400"},
        {"adapter-latency",
         QStringLiteral(
             "Answer bytes pass through an emulated USB-serial adapter with this latency timer "
             "in ms, 0 to %1 (0: no adapter): they reach the host in packets of %2 bytes, or "
             "once the first byte held has waited that long. An FTDI chip holds 16 ms by "
             "default, 1 ms in its driver's low-latency mode. Default: 0.")
             .arg(MaxAdapterLatencyMs)
             .arg(AdapterHoldBack::FtdiPacketBytes),
         "ms", "0"},
        {"chunk",
         QStringLiteral("Bytes of fiscal memory per polled block, 1 to %1. Default: 256.")
             .arg(MaxChunk),
         "bytes", "256"},
        {"header-order", "Answer header: aa22fd or aafd22. Default: aa22fd.", "order", "aa22fd"},
        {"silent", "Never answer a frame."},
        {"no-cts", "Never raise CTS."},
        {"wrong-port", "Behave as the printer's other port: unanswered or error.", "how"},
        {"corrupt", "Share of answers sent with a flipped bit, 0 to 1. Default: 0.", "rate", "0"},
        {"loss", "Share of answers never sent, 0 to 1. Default: 0.", "rate", "0"},
        {"noise-seed", "Seed of corruption and loss, a whole number from 0. Default: 1.", "seed",
         "1"},
        {"fail-command",
         QStringLiteral(
             "Answer the commands that start with PREFIX with device error CODE (1 to %1). "
             "PREFIX is the command as the frame log prints it, with or without its read/write "
             "letter: K, S, F001, I, or wK, rI. May be given more than once.")
             .arg(MaxDeviceCode),
         "PREFIX:CODE"},
        {"drop-after", "Drop the client after N frames from it (0: never). Default: 0.", "N", "0"},
        {"frame-log", "Write every frame with its time to <file> ('-': standard error).", "file"},
    };
}

// Returns false so that a reader can report and give up in one statement; the false passes up
// through readSettings and becomes a UsageError outcome.
bool refuse(CommandLine& commandLine, const QString& message) {
    commandLine.fail(message);
    return false;
}

// A whole number from `low` to `high`, or a usage error that names the range.
bool readNumber(CommandLine& commandLine, const QString& name, qint64 low, qint64 high,
                qint64& number) {
    bool ok = false;
    // Stored before the check, so after a refusal `number` may be 0 or out of range and callers
    // must not use it. For example, --chunk 901 converts but exceeds 900 and is refused.
    number = commandLine.value(name).toLongLong(&ok);
    if (ok && number >= low && number <= high) return true;
    // The typed text is filled in last, so a "%1" inside it is not taken for a place marker by a
    // later arg().
    return refuse(commandLine, QStringLiteral("--%1 takes a whole number from %2 to %3, not %4")
                                   .arg(name)
                                   .arg(low)
                                   .arg(high)
                                   .arg(commandLine.value(name)));
}

bool readSeed(CommandLine& commandLine, const QString& name, std::uint64_t& seed) {
    bool ok = false;
    // The only upper limit is the type's: 18446744073709551615 is accepted, while one more
    // overflows, clears `ok` and is refused.
    seed = commandLine.value(name).toULongLong(&ok);
    return ok || refuse(commandLine, QStringLiteral("--%1 takes a whole number from 0, not %2")
                                         .arg(name, commandLine.value(name)));
}

bool readRate(CommandLine& commandLine, const QString& name, double& rate) {
    bool ok = false;
    // Both ends count as valid: 0 and 1 are taken, 1.01 and -0.1 are refused.
    rate = commandLine.value(name).toDouble(&ok);
    if (ok && rate >= 0 && rate <= 1) return true;  // NaN fails both comparisons
    return refuse(commandLine, QStringLiteral("--%1 takes a share from 0 to 1, not %2")
                                   .arg(name, commandLine.value(name)));
}

// The options that make events in a generated memory, with where they go.
struct EventOption {
    const char* name;
    // Pointer to the member list that collects this option's Z numbers, which lets one loop in
    // readEvents fill all the lists.
    std::vector<int> GeneratorOptions::Events::*zs;
};
// readEvents and the exclusions of --fixture both walk this table. A new event option needs a row
// here, an entry in options() and its name in the list of loadImageFile, which is written out
// separately.
constexpr EventOption EventOptions[] = {
    {"header-change-at", &GeneratorOptions::Events::headerChanges},
    {"intervention-at", &GeneratorOptions::Events::interventions},
    {"fault-at", &GeneratorOptions::Events::faults},
    {"disconnection-at", &GeneratorOptions::Events::disconnections},
    {"date-after-clock-at", &GeneratorOptions::Events::datesAfterClock},
};

// "Z[,Z...]", each Z from 1 to the memory's last.
bool readEvents(CommandLine& commandLine, int zReports, GeneratorOptions::Events& events) {
    for (const EventOption& option : EventOptions) {
        if (!commandLine.isSet(option.name)) continue;
        const QString text = commandLine.value(option.name);
        // Splitting keeps empty parts, so "5,,7" and "5," each yield a part that does not convert,
        // and the whole option is refused. Order and duplicates are kept as typed.
        for (const QString& part : text.split(u',')) {
            bool ok = false;
            const int z = part.toInt(&ok);
            // The upper limit is the size of this memory, not MaxZReports: with --generate 10,
            // --fault-at 11 is refused. With --generate 0 no Z can be named.
            if (!ok || z < 1 || z > zReports)
                return refuse(commandLine,
                              QStringLiteral("--%1 takes Z reports from 1 to %2, not %3")
                                  .arg(QLatin1String(option.name))
                                  .arg(zReports)
                                  .arg(text));
            (events.*option.zs).push_back(z);
        }
    }
    return true;
}

bool loadFixture(CommandLine& commandLine, Settings& settings) {
    // These options steer the generator, which a fixture bypasses; they are refused rather than
    // silently ignored.
    if (commandLine.isSet("generate") || commandLine.isSet("seed"))
        return refuse(commandLine, QStringLiteral("--fixture excludes --generate and --seed"));
    for (const EventOption& option : EventOptions)
        if (commandLine.isSet(option.name))
            return refuse(
                commandLine,
                QStringLiteral("--fixture excludes --%1").arg(QLatin1String(option.name)));
    const QString name = commandLine.value("fixture");
    // Built-in names come first, so a file is tried only when no built-in fixture loads. If both
    // fail, the message carries the error of the file attempt.
    auto memory = FiscalMemory::loadBuiltIn(name);
    if (!memory) memory = FiscalMemory::load(name);
    if (!memory)
        return refuse(commandLine, QStringLiteral("cannot load %1: %2").arg(name, memory.error()));
    if (commandLine.isSet("model")) {
        const auto model = modelFromName(commandLine.value("model"));
        // An unknown model name yields no model, which is unequal to the fixture's, so it gets
        // this same refusal.
        if (model != memory->model)
            return refuse(commandLine,
                          QStringLiteral("the fixture %1 is an %2, not --model %3")
                              .arg(name, modelName(memory->model), commandLine.value("model")));
    }
    settings.memory = *memory;
    return true;
}

bool loadImageFile(CommandLine& commandLine, Settings& settings) {
    // Each of these shapes the memory or the answers that the image replaces. Only options
    // actually given count, so the default of --chunk does not conflict. The first match in list
    // order is named: with both --seed and --model given, the message names --model. Line options
    // such as --baud and --loss stay allowed.
    for (const char* other :
         {"model", "fixture", "generate", "seed", "chunk", "header-order", "wrong-port",
          "fail-command", "tamper", "header-change-at", "intervention-at", "fault-at",
          "disconnection-at", "date-after-clock-at"})
        if (commandLine.isSet(other))
            return refuse(commandLine,
                          QStringLiteral("--image excludes --%1").arg(QLatin1String(other)));
    auto image = loadImage(commandLine.value("image"));
    if (!image) return refuse(commandLine, QStringLiteral("cannot load %1").arg(image.error()));
    settings.image = std::move(*image);
    return true;
}

bool tamperMemory(CommandLine& commandLine, Settings& settings) {
    // Each change applies to the memory as the earlier ones left it, so the order on the command
    // line matters. Parsing looks at the text alone; applying can still fail against the memory.
    for (const QString& text : commandLine.values("tamper")) {
        const auto tamper = parseZTamper(text);
        if (!tamper) return refuse(commandLine, QStringLiteral("--tamper ") + tamper.error());
        if (const auto applied = applyZTamper(settings.memory, *tamper); !applied)
            return refuse(commandLine, QStringLiteral("--tamper %1: %2").arg(text, applied.error()));
    }
    return true;
}

// Chooses one source: image, then fixture, then generator. The image is tested first so that
// --image with --fixture is refused before a fixture is loaded. It also skips tamperMemory,
// because loadImageFile has already refused --tamper.
bool loadMemory(CommandLine& commandLine, Settings& settings) {
    if (commandLine.isSet("image")) return loadImageFile(commandLine, settings);
    if (commandLine.isSet("fixture"))
        return loadFixture(commandLine, settings) && tamperMemory(commandLine, settings);
    // The default model is set here and not in the option table, so an unset --model stays
    // distinguishable for --fixture.
    const QString modelText =
        commandLine.isSet("model") ? commandLine.value("model") : QStringLiteral("fp700");
    const auto model = modelFromName(modelText);
    if (!model)
        return refuse(commandLine,
                      QStringLiteral("--model takes fp500, fp600 or fp700, not %1").arg(modelText));
    GeneratorOptions options;
    options.model = *model;
    // Wider than needed because readNumber writes a qint64; at most 9999 passes, so the later cast
    // to int loses nothing.
    qint64 zReports = DefaultZReports;
    if (commandLine.isSet("generate") &&
        !readNumber(commandLine, "generate", 0, MaxZReports, zReports))
        return false;
    options.zReports = int(zReports);
    // Without --seed, the seed that GeneratorOptions starts with stands.
    if (commandLine.isSet("seed") && !readSeed(commandLine, "seed", options.seed)) return false;
    // Must follow the reading of --generate, since the Z numbers are checked against
    // options.zReports.
    if (!readEvents(commandLine, options.zReports, options.events)) return false;
    settings.memory = generateFiscalMemory(options);
    return tamperMemory(commandLine, settings);
}

bool readFaults(CommandLine& commandLine, Settings& settings) {
    EmulatorFaults& faults = settings.faults;
    faults.silent = commandLine.isSet("silent");
    faults.ctsNeverRises = commandLine.isSet("no-cts");
    if (commandLine.isSet("wrong-port")) {
        // Compared exactly, so "Error" is refused, unlike --header-order, which ignores case.
        const QString how = commandLine.value("wrong-port");
        if (how == QLatin1String("unanswered"))
            faults.wrongPortMode = EmulatorFaults::WrongPort::Unanswered;
        else if (how == QLatin1String("error"))
            faults.wrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
        else
            return refuse(commandLine, QStringLiteral("--wrong-port takes unanswered or error"));
    }
    if (!readRate(commandLine, "corrupt", faults.corruptionRate) ||
        !readRate(commandLine, "loss", faults.lossRate) ||
        !readSeed(commandLine, "noise-seed", faults.noiseSeed))
        return false;
    for (const QString& failure : commandLine.values("fail-command")) {
        const auto parts = failure.split(u':');
        bool numeric = false;
        // value(1) gives an empty string when there is no colon, where parts[1] would run past the
        // end of the list.
        const int code = parts.value(1).toInt(&numeric);
        // "F001:12" gives prefix F001 and code 12. "K" and "K:1:2" fail on the number of parts,
        // and ":5" on its empty prefix, which would match the start of every command. The size
        // test comes before parts[0] is used.
        if (parts.size() != 2 || parts[0].isEmpty() || !numeric || code < 1 || code > MaxDeviceCode)
            return refuse(commandLine, QStringLiteral("--fail-command takes PREFIX:CODE with a "
                                                      "CODE from 1 to %1, not %2")
                                           .arg(MaxDeviceCode)
                                           .arg(failure));
        settings.failures.push_back({parts[0].toLatin1(), code});
    }
    return true;
}

bool readSettings(CommandLine& commandLine, Settings& settings) {
    // Memory comes before faults, so with errors in both the memory's is the one reported.
    if (!loadMemory(commandLine, settings) || !readFaults(commandLine, settings)) return false;
    qint64 port = 0, baud = 0, dropAfter = 0, chunk = 0, adapterLatency = 0;
    // The ranges make the casts below lossless: 65535 is the largest quint16, and --drop-after
    // stops at the largest int. Only --chunk starts at 1; for the others 0 has a meaning of its
    // own.
    if (!readNumber(commandLine, "port", 0, 65535, port) ||
        !readNumber(commandLine, "baud", 0, MaxBaud, baud) ||
        !readNumber(commandLine, "adapter-latency", 0, MaxAdapterLatencyMs, adapterLatency) ||
        !readNumber(commandLine, "drop-after", 0, std::numeric_limits<int>::max(), dropAfter) ||
        !readNumber(commandLine, "chunk", 1, MaxChunk, chunk))
        return false;
    settings.port = quint16(port);
    settings.server.baud = int(baud);
    settings.server.dropAfterFrames = int(dropAfter);
    settings.server.adapterLatencyMs = int(adapterLatency);
    settings.chunk = int(chunk);
    const QString order = commandLine.value("header-order").toLower();
    if (order != QLatin1String("aa22fd") && order != QLatin1String("aafd22"))
        return refuse(commandLine, QStringLiteral("--header-order takes aa22fd or aafd22"));
    // The check above leaves two possible texts, so whatever is not aafd22 is aa22fd.
    settings.header = order == QLatin1String("aafd22") ? HeaderOrder::AAFD22 : HeaderOrder::AA22FD;
    settings.frameLog = commandLine.value("frame-log");
    return true;
}

// Writes to standard error, which keeps standard output free for the address line.
void fail(const QString& message) {
    std::fprintf(stderr, "korvalen-emu: %s\n", qPrintable(message));
}

}  // namespace

int runEmulatorCommand(QCoreApplication& app) {
    // The last argument names the options that may be repeated; their readers fetch them with
    // values() and not value().
    CommandLine commandLine(description(), options(), {"fail-command", "tamper"});
    Settings settings;
    CommandLineOutcome outcome = commandLine.parse(app.arguments());
    // Settings are read only if parsing asked for a run; other outcomes go straight to report(),
    // whose result is the exit code.
    if (outcome == CommandLineOutcome::Run && !readSettings(commandLine, settings))
        outcome = CommandLineOutcome::UsageError;
    if (outcome != CommandLineOutcome::Run) return commandLine.report(outcome);

    CasioEmulator engine(settings.memory);
    engine.setFaults(settings.faults);
    engine.setReadChunkSize(settings.chunk);
    engine.setHeaderOrder(settings.header);
    for (const auto& failure : settings.failures) engine.failCommand(failure.prefix, failure.code);
    // Declared outside the `if` because the answer source refers to it for as long as the engine
    // serves frames.
    std::optional<ImagePrinter> recorded;
    if (settings.image) {
        recorded.emplace(*settings.image);
        engine.answerSource = [&recorded](const QByteArray& frame) {
            bool known = true;
            // An unknown frame is still answered, with the error code named in the message, so the
            // session goes on while standard error shows which frame the image lacked.
            const QByteArray answer = recorded->answerOrError(frame, &known);
            if (!known)
                fail(QStringLiteral("the image holds no answer for the frame %1: answered with "
                                    "error %2")
                         .arg(QString::fromLatin1(frame.toHex(' ')))
                         .arg(ImagePrinter::UnknownFrameCode));
            return answer;
        };
    }

    // Built after the engine and `recorded`, and therefore destroyed before both.
    EmulatorServer server(engine, settings.server);
    // Opened before listening, so a bad path ends the program before any client can connect; an
    // empty name means no log.
    if (!settings.frameLog.isEmpty() && !server.openFrameLog(settings.frameLog)) {
        fail(QStringLiteral("cannot write the frame log ") + settings.frameLog);
        return 1;
    }
    if (!server.listen(settings.port)) {
        fail(QStringLiteral("cannot listen: ") + server.errorString());
        return 1;
    }
    // Printed only after listen() succeeded, because with --port 0 the port number is not known
    // earlier.
    std::printf("%s\n", qPrintable(server.address()));
    // Standard output to a pipe is usually buffered in blocks; without the flush, a program
    // waiting for the address might not see it while the event loop runs.
    std::fflush(stdout);
    return app.exec();
}

}  // namespace korvalen::emu
