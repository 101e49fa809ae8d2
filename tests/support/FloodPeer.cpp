/*
 * Launches the flood script under Python, learns its port from the first line it prints, and kills
 * the child on destruction. address() gives a usable port only after start() has returned true.
 */
#include "tests/support/FloodPeer.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char* const Script = KORVALEN_SOURCE_DIR "/tests/serial/flood_peer.py";
}  // namespace

FloodPeer::~FloodPeer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10'000);
}

bool FloodPeer::start(const QStringList& arguments, QString* why) {
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        *why = QStringLiteral("python3 is not installed");
        return false;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(python, QStringList{QString::fromLatin1(Script)} + arguments);
    const QByteArray ready = "TCP/IP port: ";
    // Output may arrive in pieces, so reading goes on to a newline, with up to 30 seconds for each
    // wait.
    QByteArray said;
    while (!said.contains('\n') && process_.waitForReadyRead(30'000)) said += process_.readAll();
    // "TCP/IP port: 40123\n" gives 40123; text that is no number gives 0, which counts as failure.
    if (said.startsWith(ready)) port_ = said.mid(ready.size()).trimmed().toInt();
    if (port_ > 0) return true;
    *why = QStringLiteral("the flood peer did not start: %1").arg(QString::fromUtf8(said));
    return false;
}
