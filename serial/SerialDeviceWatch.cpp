#include "serial/SerialDeviceWatch.h"

#include <QFileInfo>

namespace korvalen {

namespace {

QString systemDeviceFolder() {
#ifdef Q_OS_LINUX
    return QStringLiteral("/dev");
#else
    return {};
#endif
}

}  // namespace

SerialDeviceWatch::SerialDeviceWatch(QObject* parent)
    : SerialDeviceWatch(systemDeviceFolder(), DefaultSettle, parent) {}

SerialDeviceWatch::SerialDeviceWatch(const QString& directory, std::chrono::milliseconds settle,
                                     QObject* parent)
    : QObject(parent) {
    settle_.setSingleShot(true);
    settle_.setInterval(settle);
    connect(&settle_, &QTimer::timeout, this, &SerialDeviceWatch::changed);
    // Not restarted by later changes: a folder that never stops changing is still told of.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!settle_.isActive()) settle_.start();
    });
    if (!directory.isEmpty() && QFileInfo(directory).isDir()) watcher_.addPath(directory);
}

}  // namespace korvalen
