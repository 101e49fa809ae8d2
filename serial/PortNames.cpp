/*
 * Translates between COM numbers, the names users type and the system's device names. Numbers lead
 * to a device through an environment variable first and the platform's naming second, while the
 * name tests look at the text alone and never touch a device.
 */
#include "serial/PortNames.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace korvalen {

namespace {

QString configuredTarget(int portNumber) {
    // For port 3 this reads KORVALEN_COM3; an unset variable and an empty one both come back
    // empty, so neither redirects.
    const QByteArray variable = "KORVALEN_COM" + QByteArray::number(portNumber);
    return qEnvironmentVariable(variable.constData());
}

}  // namespace

bool isComPortRedirected(int portNumber) {
    if (portNumber < FirstComNumber || portNumber > LastComNumber) return false;
    return !configuredTarget(portNumber).isEmpty();
}

QString resolvePortName(int portNumber) {
    if (portNumber < FirstComNumber || portNumber > LastComNumber) return {};
    const QString configured = configuredTarget(portNumber);
    if (!configured.isEmpty()) return configured;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    // Device numbers start at 0 here, so COM1 is /dev/ttyS0 and COM255 is /dev/ttyS254.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

std::optional<int> comNumberOfName(const QString& name) {
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3}):?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(name);
    if (!match.hasMatch()) return std::nullopt;
    const int number = match.captured(1).toInt();
    // Three digits can still be out of range: "com7:" gives 7, but "COM0" and "COM300" give
    // nullopt.
    if (number < FirstComNumber || number > LastComNumber) return std::nullopt;
    return number;
}

bool looksLikeComName(const QString& name) {
    // Any count of digits matches since the number is never converted, so "COM-1" and "COM300"
    // pass here though comNumberOfName turns them down.
    static const QRegularExpression com(QStringLiteral("^COM[+-]?[0-9]+:?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    return com.match(name).hasMatch();
}

bool isComPortName(const QString& systemName) {
#ifdef Q_OS_WIN
    static const QRegularExpression pattern(QStringLiteral("^COM([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const int first = 1;
#else
    static const QRegularExpression pattern(QStringLiteral("^ttyS([0-9]{1,3})$"));
    const int first = 0;
#endif
    const QRegularExpressionMatch match = pattern.match(systemName);
    if (!match.hasMatch()) return false;
    const int number = match.captured(1).toInt();
    // With first at 0 this accepts ttyS0 to ttyS254, the devices resolvePortName can produce.
    return number >= first && number < first + 255;
}

bool isRfc2217Address(const QString& name) {
    return name.startsWith(QStringLiteral("rfc2217://"), Qt::CaseInsensitive);
}

}  // namespace korvalen
