#include "tests/e2e/ProcessRun.h"

#include <QFile>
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

EmulatorProcess::~EmulatorProcess() {
    process_.kill();
    process_.waitForFinished(10'000);
}

ReaderRun runReader(const QStringList& arguments, const QStringList& extraEnvironment) {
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

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
