#include "app/ReadCommand.h"

#include <QRegularExpression>
#include <exception>
#include <memory>

#include "casio/TCasioFP500DM.h"
#include "casio/TCasioFP700DM.h"
#include "common/WriteTextFile.h"
#include "serial/ComPort.h"
#include "serial/SerialPortFactory.h"
#include "ui/FiscalMemoryRead.h"
#include "ui/ZExport.h"
#include "ui/ZTable.h"

namespace {

const QString PortErrorText = QStringLiteral("COM PORT ERROR");

const char* KindWord(MessageKind kind) {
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

void PrintLine(std::FILE* stream, MessageKind kind, const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    std::fprintf(stream, "%s: %s\n", KindWord(kind), line.toUtf8().constData());
    std::fflush(stream);
}

// Device messages as lines on standard error; a progress line in the way is ended first.
class StreamMessages final : public DeviceMessages {
  public:
    explicit StreamMessages(std::FILE* stream) : FStream(stream) {}
    void ShowTransientMessage(const QString& text, MessageKind kind) override {
        EndProgressLine();
        PrintLine(FStream, kind, text);
    }
    void ShowProgress(qint64 received, qint64 expected) {
        if (expected > 0)
            std::fprintf(FStream, "\rreading: %lld / %lld bytes (%lld%%)", (long long)received,
                         (long long)expected, (long long)(received * 100 / expected));
        else
            std::fprintf(FStream, "\rreading: %lld bytes", (long long)received);
        std::fflush(FStream);
        FProgressShown = true;
    }
    void EndProgressLine() {
        if (!FProgressShown) return;
        std::fputc('\n', FStream);
        FProgressShown = false;
    }

  private:
    std::FILE* FStream;
    bool FProgressShown = false;
};

std::optional<int> ComNumberOf(const QString& port) {
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3}):?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = com.match(port);
    if (!match.hasMatch()) return std::nullopt;
    const int number = match.captured(1).toInt();
    if (number < 1 || number > 255) return std::nullopt;
    return number;
}

// Points the driver's port at an explicit device path or network address for this run.
class PortNameOverride {
  public:
    explicit PortNameOverride(const QString& name) {
        SetSerialPortMaker([name](QObject* parent) {
            auto* port = new ComPort(parent);
            port->setPortName(name);
            return port;
        });
    }
    ~PortNameOverride() { SetSerialPortMaker({}); }
    PortNameOverride(const PortNameOverride&) = delete;
    PortNameOverride& operator=(const PortNameOverride&) = delete;
};

int WriteExport(const ReadOptions& options, const QByteArray& bytes, std::FILE* messages,
                std::FILE* exportStream) {
    if (options.outFile.isEmpty()) {
        const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()),
                                         exportStream) == std::size_t(bytes.size()) &&
                             std::fflush(exportStream) == 0;
        if (written) return recDone;
        PrintLine(messages, MessageKind::Error, QStringLiteral("cannot write the export"));
        return recWriteFailed;
    }
    QString reason;
    if (WriteTextFile(options.outFile, bytes, &reason) == wtfDone) return recDone;
    PrintLine(messages, MessageKind::Error,
              QStringLiteral("cannot write %1: %2").arg(options.outFile, reason));
    return recWriteFailed;
}

int ReadAndExport(TDigitalSignDM& device, const ReadOptions& options, StreamMessages& sink,
                  std::FILE* messages, std::FILE* exportStream) {
    ZTable table;
    const ReadResult result = ReadFiscalMemory(device, table);
    sink.EndProgressLine();
    switch (result) {
        case ReadResult::WrongPort:
            PrintLine(messages, MessageKind::Warning, WrongPortText());
            return recWrongPort;
        case ReadResult::CommunicationProblem:
            PrintLine(messages, MessageKind::Error, CommunicationProblemText());
            return recCommunication;
        case ReadResult::Done:
            break;
    }
    return WriteExport(options, ExportZTable(table), messages, exportStream);
}

}  // namespace

QString ReadUsage() {
    return QStringLiteral(
        "usage: korvalen-read --model fp500|fp700 --port PORT [--out FILE]\n"
        "  PORT is COM<n>, a device path such as /dev/ttyUSB0, or rfc2217://HOST:PORT.\n"
        "  The export goes to FILE, or to standard output without --out.\n"
        "exit status: 0 done, 1 usage, 2 port not opened, 3 wrong port wiring,\n"
        "  4 communication problem, 5 export not written\n");
}

std::optional<ReadOptions> ParseReadArguments(const QStringList& arguments, QString& error) {
    ReadOptions options;
    bool modelGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--model") && hasValue) {
            const QString model = arguments[++i].toLower();
            if (model != QLatin1String("fp500") && model != QLatin1String("fp700")) {
                error = QStringLiteral("unknown model: %1").arg(arguments[i]);
                return std::nullopt;
            }
            options.fp700 = model == QLatin1String("fp700");
            modelGiven = true;
        } else if (argument == QLatin1String("--port") && hasValue) {
            options.port = arguments[++i];
        } else if (argument == QLatin1String("--out") && hasValue) {
            options.outFile = arguments[++i];
        } else {
            error = QStringLiteral("unexpected argument: %1").arg(argument);
            return std::nullopt;
        }
    }
    if (!modelGiven || options.port.isEmpty()) {
        error = QStringLiteral("--model and --port are required");
        return std::nullopt;
    }
    return options;
}

int RunRead(const ReadOptions& options, std::FILE* messages, std::FILE* exportStream,
            bool showProgress) {
    StreamMessages sink(messages);
    const std::optional<int> comNumber = ComNumberOf(options.port);
    std::unique_ptr<PortNameOverride> nameOverride;
    if (!comNumber) nameOverride = std::make_unique<PortNameOverride>(options.port);

    std::unique_ptr<TCasioFP500DM> device(
        options.fp700 ? TDigitalSignDM::CreateDevice<TCasioFP700DM>(nullptr, &sink)
                      : TDigitalSignDM::CreateDevice<TCasioFP500DM>(nullptr, &sink));
    device->FComNumber = comNumber.value_or(1);
    if (showProgress)
        QObject::connect(
            device.get(), &TDigitalSignDM::ReadProgress,
            [&sink](qint64 received, qint64 expected) { sink.ShowProgress(received, expected); });
    try {
        if (device->Connect() != grDone) {
            const QString reason = device->ComPort->lastOpenError();
            PrintLine(messages, MessageKind::Error,
                      reason.isEmpty() ? PortErrorText : PortErrorText + ": " + reason);
            return recPortNotOpened;
        }
        return ReadAndExport(*device, options, sink, messages, exportStream);
    } catch (const std::exception& error) {
        sink.EndProgressLine();
        PrintLine(messages, MessageKind::Error,
                  CommunicationProblemText() + ": " + QString::fromUtf8(error.what()));
        return recCommunication;
    }
}
