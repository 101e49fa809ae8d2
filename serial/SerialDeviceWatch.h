#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

namespace korvalen {

// Tells when the system's serial devices may have changed (an adapter plugged in or pulled
// out). Qt has no such notice for serial ports; on Linux the device nodes come and go in /dev,
// so its changes are the notice. A burst of changes (a node, its links, the permissions udev sets
// a moment later) is told once, after it has settled. Elsewhere it never tells.
class SerialDeviceWatch : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds DefaultSettle{500};

    explicit SerialDeviceWatch(QObject* parent = nullptr);
    // Watches `directory` instead of the system's device folder (tests use one of their own).
    SerialDeviceWatch(const QString& directory, std::chrono::milliseconds settle,
                      QObject* parent = nullptr);

    // False where there is nothing to watch.
    bool watching() const { return !watcher_.directories().isEmpty(); }

  signals:
    void changed();

  private:
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

}  // namespace korvalen
