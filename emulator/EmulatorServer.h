#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <deque>
#include <memory>

#include "emulator/CasioEmulator.h"
#include "emulator/PacedQueue.h"
#include "emulator/PrinterFrames.h"
#include "emulator/Rfc2217Server.h"

namespace korvalen::emu {

// An emulated printer on a network serial port: the engine behind an RFC 2217 server, with the
// line paced at a baud rate in both directions and every frame written to an optional log.
class EmulatorServer : public QObject {
    Q_OBJECT

  public:
    struct Options {
        int baud = 38400;         // 0: no pacing
        int dropAfterFrames = 0;  // drop the client after this many host frames; 0 never
        // A USB-serial adapter's latency timer on the answers' way to the host, in ms; 0 none.
        int adapterLatencyMs = 0;
    };

    EmulatorServer(CasioEmulator& engine, Options options, QObject* parent = nullptr);

    bool listen(quint16 port);
    QString address() const { return server_.address(); }
    QString errorString() const { return server_.errorString(); }

    // Frame log lines: "SECONDS DIRECTION BYTES HEX [COMMAND]", DIRECTION "host" for frames the
    // printer received (timed when their last byte arrived) and "printer" for answers (timed when
    // their last byte left, or with an adapter, when the adapter passed it on).
    bool openFrameLog(const QString& fileName);

  private:
    void fromHost(const QByteArray& bytes);
    void toHost(const QByteArray& bytes);
    void syncModemLines();
    void logFrame(const char* direction, const QByteArray& frame, const QByteArray& command);

    CasioEmulator& engine_;
    Options options_;
    Rfc2217Server server_;
    QElapsedTimer clock_;
    PacedQueue fromHostLine_;
    PacedQueue toHostLine_;
    std::unique_ptr<QFile> log_;
    int hostFrames_ = 0;
    // Answers on their way to the host, for the log: logged when their last byte has left.
    std::deque<QByteArray> answersOnLine_;
    qint64 sentOfFirstAnswer_ = 0;
    // While host bytes are handed to the engine: when they were complete on the line, where an
    // answer made from them starts, as a printer that answers at once would.
    qint64 answerStartNs_ = -1;
};

}  // namespace korvalen::emu
