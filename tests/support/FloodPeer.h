#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// tests/serial/flood_peer.py as a child process on a free loopback port: an RFC 2217 server that
// floods the line with one kind of Telnet traffic (data, notifications or option requests), alone
// (it echoes data) or in front of another server. Only this process is started and stopped.
class FloodPeer {
  public:
    FloodPeer() = default;
    ~FloodPeer();
    FloodPeer(const FloodPeer&) = delete;
    FloodPeer& operator=(const FloodPeer&) = delete;

    // Starts the peer with the script's `arguments` and waits until it listens; false with the
    // reason in `why` otherwise.
    bool start(const QStringList& arguments, QString* why);
    QString address() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port_); }

  private:
    QProcess process_;
    int port_ = 0;
};
