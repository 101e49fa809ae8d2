/*
 * Joins a printer engine to a network client through two paced queues, one for each direction.
 * Client bytes pass through fromHostLine_ into the engine, and its output returns through
 * toHostLine_. Both queues and the frame log use one clock, so their times share a scale. Modem
 * line states go straight between engine and server, without pacing. A disconnect clears both
 * queues and the log's bookkeeping, so that unsent answers do not carry over to the next client.
 */
#include "emulator/EmulatorServer.h"

namespace korvalen::emu {

EmulatorServer::EmulatorServer(CasioEmulator& engine, Options options, QObject* parent)
    : QObject(parent),
      engine_(engine),
      options_(options),
      fromHostLine_(options.baud, [this](const QByteArray& bytes) { fromHost(bytes); }),
      toHostLine_(options.baud, [this](const QByteArray& bytes) { toHost(bytes); }) {
    clock_.start();
    fromHostLine_.setClock(clock_);
    toHostLine_.setClock(clock_);
    toHostLine_.setAdapterLatency(qint64(options.adapterLatencyMs) * 1'000'000);

    connect(&server_, &Rfc2217Server::bytesFromHost, this,
            [this](const QByteArray& bytes) { fromHostLine_.put(bytes); });
    connect(&server_, &Rfc2217Server::rtsChanged, this, [this](bool on) {
        engine_.setRts(on);
        syncModemLines();
    });
    connect(&server_, &Rfc2217Server::clientConnected, this, [this] {
        hostFrames_ = 0;
        syncModemLines();
    });
    connect(&server_, &Rfc2217Server::clientDisconnected, this, [this] {
        fromHostLine_.clear();
        toHostLine_.clear();
        answersOnLine_.clear();
        sentOfFirstAnswer_ = 0;
        engine_.setRts(false);
        engine_.takeOutput();
    });
    engine_.onOutput = [this] {
        const QByteArray answer = engine_.takeOutput();
        // Recorded before it goes on the line, so that toHost finds the answer here when its bytes
        // come out. Output made outside fromHost passes a start time of -1.
        answersOnLine_.push_back(answer);
        toHostLine_.put(answer, answerStartNs_);
    };
    engine_.onModemLines = [this] { syncModemLines(); };
    // The engine cuts the host's frames; each good one is logged and counted as it arrives.
    engine_.onTrace = [this](bool fromHost, const QByteArray& frame) {
        if (!fromHost) return;
        const auto parsed = parseHostFrame(frame);
        logFrame("host", frame, parsed ? parsed->text.left(8) : QByteArray());
        ++hostFrames_;
    };
}

bool EmulatorServer::listen(quint16 port) {
    if (!server_.listen(port)) return false;
    syncModemLines();
    return true;
}

bool EmulatorServer::openFrameLog(const QString& fileName) {
    log_ = std::make_unique<QFile>(fileName);
    const bool opened = fileName == QLatin1String("-")
                            ? log_->open(stderr, QIODevice::WriteOnly | QIODevice::Text)
                            : log_->open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!opened) log_.reset();
    return opened;
}

void EmulatorServer::syncModemLines() {
    server_.setCts(engine_.cts());
    server_.setDsr(engine_.dsr());
}

void EmulatorServer::fromHost(const QByteArray& bytes) {
    // Set before receive, because onOutput reads it if the engine answers during that call.
    answerStartNs_ = fromHostLine_.deliveredUpToNs();
    engine_.receive(bytes);
    answerStartNs_ = -1;
    if (options_.dropAfterFrames > 0 && hostFrames_ >= options_.dropAfterFrames) {
        // Cleared before the drop, so that it happens once and not again for the next client.
        options_.dropAfterFrames = 0;
        server_.dropClient();
    }
}

void EmulatorServer::toHost(const QByteArray& bytes) {
    server_.sendToHost(bytes);
    sentOfFirstAnswer_ += bytes.size();
    // Delivered chunks need not match whole answers. With answers of 10 and 5 bytes, a chunk of 12
    // logs the first and leaves 2 counted towards the second, which is logged after 3 more.
    while (!answersOnLine_.empty() && sentOfFirstAnswer_ >= answersOnLine_.front().size()) {
        sentOfFirstAnswer_ -= answersOnLine_.front().size();
        logFrame("printer", answersOnLine_.front(), {});
        answersOnLine_.pop_front();
    }
}

void EmulatorServer::logFrame(const char* direction, const QByteArray& frame,
                              const QByteArray& command) {
    if (!log_) return;
    QByteArray printable = command;
    for (char& c : printable)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E) c = '.';
    const QByteArray line = QByteArray::number(double(clock_.nsecsElapsed()) / 1e9, 'f', 6) + ' ' +
                            direction + ' ' + QByteArray::number(frame.size()) + ' ' +
                            frame.toHex() + (printable.isEmpty() ? "" : " " + printable) + '\n';
    log_->write(line);
    log_->flush();
}

}  // namespace korvalen::emu
