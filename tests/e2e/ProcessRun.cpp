/*
 * Starts the two programs under test and collects what they print. EmulatorProcess keeps its
 * program running for the object's lifetime and takes the address from the first line of standard
 * output, while runProgram blocks until its program ends and returns the status with both outputs.
 * Failures to start or finish come back as values for the test to check: an empty address, or an
 * exit code of -1.
 */
#include "tests/e2e/ProcessRun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>

EmulatorProcess::EmulatorProcess(const QStringList& arguments) {
    process_.setProgram(QStringLiteral(KORVALEN_EMU_PATH));
    process_.setArguments(arguments);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(10'000)) return;
    while (!process_.canReadLine() && process_.waitForReadyRead(10'000)) {
    }
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
}

// Counts from the emulator's start, not from the previous call, because frameLog_ keeps all that
// was read before.
bool EmulatorProcess::awaitHostFrame(const QByteArray& command, int count, int ms) {
    // waitForReadyRead watches the current read channel, which is standard output until this line.
    process_.setReadChannel(QProcess::StandardError);
    const QDeadlineTimer deadline(ms);
    for (;;) {
        frameLog_ += process_.readAllStandardError();
        // A line: seconds, direction, length, the frame in hex, then its command when it has one.
        QList<QByteArray> lines = frameLog_.split('\n');
        // The piece after the last newline may be half a frame; it stays in frameLog_ and is split
        // again once more has arrived.
        lines.removeLast();  // not yet a whole line
        int seen = 0;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() >= 5 && fields[1] == "host" && fields[4].startsWith(command) &&
                ++seen == count)
                return true;
        }
        if (process_.state() != QProcess::Running ||
            !process_.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
}

EmulatorProcess::~EmulatorProcess() {
    process_.kill();
    process_.waitForFinished(10'000);
}

ProgramRun runProgram(const QString& program, const QStringList& arguments,
                      const QStringList& extraEnvironment) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : extraEnvironment) {
        // Splits at the first '=', so a value may itself contain one.
        const qsizetype equals = setting.indexOf(u'=');
        environment.insert(setting.left(equals), setting.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    // A program that does not start, or runs past 300 s, gives -1 and empty outputs.
    if (!process.waitForStarted(10'000) || !process.waitForFinished(300'000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash also gives -1, since exitCode() is valid only after a normal exit.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

ProgramRun runReader(const QStringList& arguments, const QStringList& extraEnvironment) {
    return runProgram(QStringLiteral(KORVALEN_READ_PATH), arguments, extraEnvironment);
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    // The marker keeps a file that cannot be opened distinct from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
