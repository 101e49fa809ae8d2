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

// An emulated printer on a network serial port: the engine behind an RFC 2217 server, with the
// line paced at a baud rate in both directions and every frame written to an optional log.
class EmulatorServer : public QObject {
    Q_OBJECT

  public:
    struct Options {
        int Baud = 38400;         // 0: no pacing
        int DropAfterFrames = 0;  // drop the client after this many host frames; 0 never
    };

    EmulatorServer(CasioEmulator& engine, Options options, QObject* parent = nullptr);

    bool Listen(quint16 port);
    QString Address() const { return FServer.address(); }
    QString ErrorString() const { return FServer.errorString(); }

    // Frame log lines: "SECONDS DIRECTION BYTES HEX [COMMAND]", DIRECTION "host" for frames the
    // printer received (timed when their last byte arrived) and "printer" for answers (timed when
    // their last byte left).
    bool OpenFrameLog(const QString& fileName);

  private:
    void FromHost(const QByteArray& bytes);
    void ToHost(const QByteArray& bytes);
    void SyncModemLines();
    void LogFrame(const char* direction, const QByteArray& frame, const QByteArray& command);

    CasioEmulator& FEngine;
    Options FOptions;
    Rfc2217Server FServer;
    QElapsedTimer FClock;
    PacedQueue FFromHostLine;
    PacedQueue FToHostLine;
    std::unique_ptr<QFile> FLog;
    int FHostFrames = 0;
    // Answers on their way to the host, for the log: logged when their last byte has left.
    std::deque<QByteArray> FAnswersOnLine;
    qint64 FSentOfFirstAnswer = 0;
};
