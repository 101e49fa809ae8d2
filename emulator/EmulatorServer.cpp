#include "emulator/EmulatorServer.h"

EmulatorServer::EmulatorServer(CasioEmulator& engine, Options options, QObject* parent)
    : QObject(parent),
      FEngine(engine),
      FOptions(options),
      FFromHostLine(options.Baud, [this](const QByteArray& bytes) { FromHost(bytes); }),
      FToHostLine(options.Baud, [this](const QByteArray& bytes) { ToHost(bytes); }) {
    FClock.start();
    FFromHostLine.SetClock(FClock);
    FToHostLine.SetClock(FClock);

    connect(&FServer, &Rfc2217Server::bytesFromHost, this,
            [this](const QByteArray& bytes) { FFromHostLine.Put(bytes); });
    connect(&FServer, &Rfc2217Server::rtsChanged, this, [this](bool on) {
        FEngine.SetRts(on);
        SyncModemLines();
    });
    connect(&FServer, &Rfc2217Server::clientConnected, this, [this] {
        FHostFrames = 0;
        SyncModemLines();
    });
    connect(&FServer, &Rfc2217Server::clientDisconnected, this, [this] {
        FFromHostLine.Clear();
        FToHostLine.Clear();
        FAnswersOnLine.clear();
        FSentOfFirstAnswer = 0;
        FEngine.SetRts(false);
        FEngine.TakeOutput();
    });
    FEngine.OnOutput = [this] {
        const QByteArray answer = FEngine.TakeOutput();
        FAnswersOnLine.push_back(answer);
        FToHostLine.Put(answer);
    };
    FEngine.OnModemLines = [this] { SyncModemLines(); };
    // The engine cuts the host's frames; each good one is logged and counted as it arrives.
    FEngine.OnTrace = [this](bool fromHost, const QByteArray& frame) {
        if (!fromHost) return;
        const auto parsed = ParseHostFrame(frame);
        LogFrame("host", frame, parsed ? parsed->Text.left(8) : QByteArray());
        ++FHostFrames;
    };
}

bool EmulatorServer::Listen(quint16 port) {
    if (!FServer.listen(port)) return false;
    SyncModemLines();
    return true;
}

bool EmulatorServer::OpenFrameLog(const QString& fileName) {
    FLog = std::make_unique<QFile>(fileName);
    const bool opened = fileName == QLatin1String("-")
                            ? FLog->open(stderr, QIODevice::WriteOnly | QIODevice::Text)
                            : FLog->open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!opened) FLog.reset();
    return opened;
}

void EmulatorServer::SyncModemLines() {
    FServer.setCts(FEngine.Cts());
    FServer.setDsr(FEngine.Dsr());
}

void EmulatorServer::FromHost(const QByteArray& bytes) {
    FEngine.Receive(bytes);
    if (FOptions.DropAfterFrames > 0 && FHostFrames >= FOptions.DropAfterFrames) {
        FOptions.DropAfterFrames = 0;
        FServer.dropClient();
    }
}

void EmulatorServer::ToHost(const QByteArray& bytes) {
    FServer.sendToHost(bytes);
    FSentOfFirstAnswer += bytes.size();
    while (!FAnswersOnLine.empty() && FSentOfFirstAnswer >= FAnswersOnLine.front().size()) {
        FSentOfFirstAnswer -= FAnswersOnLine.front().size();
        LogFrame("printer", FAnswersOnLine.front(), {});
        FAnswersOnLine.pop_front();
    }
}

void EmulatorServer::LogFrame(const char* direction, const QByteArray& frame,
                              const QByteArray& command) {
    if (!FLog) return;
    QByteArray printable = command;
    for (char& c : printable)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E) c = '.';
    const QByteArray line = QByteArray::number(double(FClock.nsecsElapsed()) / 1e9, 'f', 6) + ' ' +
                            direction + ' ' + QByteArray::number(frame.size()) + ' ' +
                            frame.toHex() + (printable.isEmpty() ? "" : " " + printable) + '\n';
    FLog->write(line);
    FLog->flush();
}
