#include "serial/PortNames.h"

#include <QtGlobal>

namespace korvalen {

QString resolvePortName(int portNumber) {
    const QByteArray variable = "KORVALEN_COM" + QByteArray::number(portNumber);
    const QString configured = qEnvironmentVariable(variable.constData());
    if (!configured.isEmpty()) return configured;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

bool isRfc2217Address(const QString& name) {
    return name.startsWith(QStringLiteral("rfc2217://"), Qt::CaseInsensitive);
}

}  // namespace korvalen
