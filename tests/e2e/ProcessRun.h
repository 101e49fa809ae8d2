#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The emulator program on a free loopback port, owned and stopped by the test.
class EmulatorProcess {
  public:
    explicit EmulatorProcess(const QStringList& arguments);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // rfc2217://127.0.0.1:PORT, empty when the program did not start.
    const QString& address() const { return address_; }

    // Waits until the frame log (the program started with "--frame-log -") shows the `count`th
    // host frame whose command, as the log prints it ("rI000100" for a block read), starts with
    // `command`; false when the program ended or `ms` passed first.
    bool awaitHostFrame(const QByteArray& command, int count, int ms);

  private:
    QProcess process_;
    QString address_;
    QByteArray frameLog_;
};

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end, with `extraEnvironment` ("NAME=value") added to this one's.
ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QStringList& extraEnvironment = {});

// Runs korvalen-read to its end.
ProgramRun runReader(const QStringList& arguments, const QStringList& extraEnvironment = {});

QByteArray readFileBytes(const QString& path);
