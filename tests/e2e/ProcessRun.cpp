#include "tests/e2e/ProcessRun.h"

#include <QFile>
#include <QProcessEnvironment>

EmulatorProcess::EmulatorProcess(const QStringList& arguments) {
    FProcess.setProgram(QStringLiteral(KORVALEN_EMU_PATH));
    FProcess.setArguments(arguments);
    FProcess.setProcessChannelMode(QProcess::SeparateChannels);
    FProcess.start();
    if (!FProcess.waitForStarted(10'000)) return;
    while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10'000)) {
    }
    FAddress = QString::fromUtf8(FProcess.readLine()).trimmed();
}

EmulatorProcess::~EmulatorProcess() {
    FProcess.kill();
    FProcess.waitForFinished(10'000);
}

ReaderRun RunReader(const QStringList& arguments, const QStringList& extraEnvironment) {
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& setting : extraEnvironment) {
        const qsizetype equals = setting.indexOf(u'=');
        environment.insert(setting.left(equals), setting.mid(equals + 1));
    }
    reader.setProcessEnvironment(environment);
    reader.start(QStringLiteral(KORVALEN_READ_PATH), arguments);
    ReaderRun run;
    if (!reader.waitForStarted(10'000) || !reader.waitForFinished(300'000)) {
        reader.kill();
        reader.waitForFinished();
        return run;
    }
    run.exitCode = reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    run.out = reader.readAllStandardOutput();
    run.err = reader.readAllStandardError();
    return run;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
