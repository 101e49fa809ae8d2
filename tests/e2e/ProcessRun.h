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

  private:
    QProcess process_;
    QString address_;
};

struct ReaderRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs korvalen-read to its end.
ReaderRun runReader(const QStringList& arguments, const QStringList& extraEnvironment = {});

QByteArray readFileBytes(const QString& path);
