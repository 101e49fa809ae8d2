#include "serial/PortPath.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace korvalen {

namespace {

#ifdef Q_OS_UNIX
// Unix 98 pseudo-terminal slaves (/dev/pts/N) have these majors and no entry of their own in
// /sys.
constexpr unsigned FirstPtySlaveMajor = 136;
constexpr unsigned LastPtySlaveMajor = 143;

// A character device is a terminal when the kernel files it under the tty class. Without /sys
// to ask, it is given the benefit of the doubt: its opening says what it is.
bool isTerminalDevice(dev_t device) {
    const unsigned major = ::major(device);
    if (major >= FirstPtySlaveMajor && major <= LastPtySlaveMajor) return true;
    const QFileInfo entry(QStringLiteral("/sys/dev/char/%1:%2").arg(major).arg(::minor(device)));
    if (!QFileInfo::exists(QStringLiteral("/sys/dev/char"))) return true;
    if (!entry.exists()) return false;
    const QFileInfo subsystem(entry.filePath() + QStringLiteral("/subsystem"));
    return subsystem.symLinkTarget().endsWith(QStringLiteral("/tty"));
}
#endif

}  // namespace

QString devicePathOf(const QString& name) {
#ifdef Q_OS_UNIX
    if (!name.contains(u'/')) return QStringLiteral("/dev/") + name;
#endif
    return name;
}

PortPathKind portPathKind(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return PortPathKind::Missing;
    if (!S_ISCHR(status.st_mode)) return PortPathKind::NotSerial;
    return isTerminalDevice(status.st_rdev) ? PortPathKind::SerialDevice : PortPathKind::NotSerial;
#else
    Q_UNUSED(path);
    return PortPathKind::SerialDevice;
#endif
}

}  // namespace korvalen
