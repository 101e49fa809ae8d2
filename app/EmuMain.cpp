// korvalen-emu: an emulated CASIO fiscal printer on a network serial port (RFC 2217) on
// 127.0.0.1, for trying Korvalen without a printer and for end-to-end tests. The first line on
// standard output is the address to open.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "emulator/CasioEmulator.h"
#include "emulator/EmulatorServer.h"
#include "emulator/MemoryGenerator.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

struct Settings {
    FiscalMemory memory;
    EmulatorFaults faults;
    EmulatorServer::Options server;
    quint16 port = 0;
    int chunk = 256;
    HeaderOrder header = HeaderOrder::AA22FD;
    QString frameLog;
    struct Failure {
        QByteArray prefix;
        int code;
    };
    std::vector<Failure> failures;
};

void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        "An emulated CASIO FP-500/FP-600/FP-700 fiscal printer on an RFC 2217 serial port.");
    parser.addHelpOption();
    parser.addOptions({
        {"model", "Printer model: fp500, fp600 or fp700 (with --generate).", "model", "fp700"},
        {"fixture", "Fiscal memory from a JSON fixture file or a built-in fixture name.", "file"},
        {"generate", "A generated fiscal memory of N Z reports.", "N"},
        {"seed", "Seed of the generated memory.", "seed", "1"},
        {"port", "TCP port on 127.0.0.1 (0: a free one).", "port", "0"},
        {"baud", "Line speed to pace both directions at, 10 bits a byte (0: unpaced).", "baud",
         "38400"},
        {"chunk", "Bytes of fiscal memory per polled block.", "bytes", "256"},
        {"header-order", "Answer header: aa22fd or aafd22.", "order", "aa22fd"},
        {"silent", "Never answer a frame."},
        {"no-cts", "Never raise CTS."},
        {"wrong-port", "Behave as the printer's other port: unanswered or error.", "how"},
        {"corrupt", "Share of answers sent with a flipped bit (0 to 1).", "rate", "0"},
        {"loss", "Share of answers never sent (0 to 1).", "rate", "0"},
        {"noise-seed", "Seed of corruption and loss.", "seed", "1"},
        {"fail-command", "Answer commands starting with PREFIX with device error CODE.",
         "PREFIX:CODE"},
        {"drop-after", "Drop the client after N frames from it.", "N", "0"},
        {"frame-log", "Write every frame with its time to FILE ('-': standard error).", "file"},
    });
}

bool fail(const QString& message) {
    std::fprintf(stderr, "korvalen-emu: %s\n", qPrintable(message));
    return false;
}

bool loadMemory(const QCommandLineParser& parser, Settings& settings) {
    if (parser.isSet("fixture")) {
        const QString name = parser.value("fixture");
        QString error;
        auto memory = FiscalMemory::loadBuiltIn(name, &error);
        if (!memory) memory = FiscalMemory::load(name, &error);
        if (!memory) return fail(QStringLiteral("cannot load %1: %2").arg(name, error));
        settings.memory = *memory;
        return true;
    }
    const auto model = modelFromName(parser.value("model"));
    if (!model) return fail(QStringLiteral("unknown model ") + parser.value("model"));
    GeneratorOptions options;
    options.model = *model;
    options.zReports = parser.isSet("generate") ? parser.value("generate").toInt() : 300;
    options.seed = parser.value("seed").toULongLong();
    if (options.zReports < 0 || options.zReports > 9999)
        return fail(QStringLiteral("--generate takes 0 to 9999 Z reports"));
    settings.memory = generateFiscalMemory(options);
    return true;
}

bool readFaults(const QCommandLineParser& parser, Settings& settings) {
    EmulatorFaults& faults = settings.faults;
    faults.silent = parser.isSet("silent");
    faults.ctsNeverRises = parser.isSet("no-cts");
    if (parser.isSet("wrong-port")) {
        const QString how = parser.value("wrong-port");
        if (how == QLatin1String("unanswered"))
            faults.wrongPortMode = EmulatorFaults::WrongPort::Unanswered;
        else if (how == QLatin1String("error"))
            faults.wrongPortMode = EmulatorFaults::WrongPort::ErrorCode;
        else
            return fail(QStringLiteral("--wrong-port takes unanswered or error"));
    }
    faults.corruptionRate = parser.value("corrupt").toDouble();
    faults.lossRate = parser.value("loss").toDouble();
    faults.noiseSeed = parser.value("noise-seed").toULongLong();
    for (const QString& failure : parser.values("fail-command")) {
        const auto parts = failure.split(u':');
        bool numeric = false;
        const int code = parts.value(1).toInt(&numeric);
        if (parts.size() != 2 || parts[0].isEmpty() || !numeric)
            return fail(QStringLiteral("--fail-command takes PREFIX:CODE"));
        settings.failures.push_back({parts[0].toLatin1(), code});
    }
    return true;
}

bool readSettings(const QCommandLineParser& parser, Settings& settings) {
    if (!loadMemory(parser, settings) || !readFaults(parser, settings)) return false;
    bool ok = false;
    const uint port = parser.value("port").toUInt(&ok);
    if (!ok || port > 65535) return fail(QStringLiteral("bad --port"));
    settings.port = quint16(port);
    settings.server.baud = parser.value("baud").toInt();
    settings.server.dropAfterFrames = parser.value("drop-after").toInt();
    settings.chunk = parser.value("chunk").toInt();
    if (settings.chunk < 1) return fail(QStringLiteral("bad --chunk"));
    const QString order = parser.value("header-order").toLower();
    if (order != QLatin1String("aa22fd") && order != QLatin1String("aafd22"))
        return fail(QStringLiteral("--header-order takes aa22fd or aafd22"));
    settings.header = order == QLatin1String("aafd22") ? HeaderOrder::AAFD22 : HeaderOrder::AA22FD;
    settings.frameLog = parser.value("frame-log");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    Settings settings;
    if (!readSettings(parser, settings)) return 1;

    CasioEmulator engine(settings.memory);
    engine.setFaults(settings.faults);
    engine.setReadChunkSize(settings.chunk);
    engine.setHeaderOrder(settings.header);
    for (const auto& failure : settings.failures) engine.failCommand(failure.prefix, failure.code);

    EmulatorServer server(engine, settings.server);
    if (!settings.frameLog.isEmpty() && !server.openFrameLog(settings.frameLog)) {
        fail(QStringLiteral("cannot write the frame log ") + settings.frameLog);
        return 1;
    }
    if (!server.listen(settings.port)) {
        fail(QStringLiteral("cannot listen: ") + server.errorString());
        return 1;
    }
    std::printf("%s\n", qPrintable(server.address()));
    std::fflush(stdout);
    return app.exec();
}
