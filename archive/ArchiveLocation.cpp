#include "archive/ArchiveLocation.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

#include "archive/ArchiveTexts.h"

namespace korvalen {

namespace {

const QLatin1String PostgresScheme("postgresql://");

ArchiveFault badLocation(const QString& text) {
    return {ArchiveFaultKind::BadLocation, badLocationText(text)};
}

}  // namespace

QString ArchiveLocation::shown() const {
    if (kind == Kind::SqliteFile) return filePath;
    QString text = PostgresScheme;
    if (!user.isEmpty()) text += QString::fromLatin1(QUrl::toPercentEncoding(user)) + u'@';
    text += QString::fromLatin1(QUrl::toPercentEncoding(host));
    if (port > 0) text += u':' + QString::number(port);
    return text + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(databaseName));
}

ArchiveResult<ArchiveLocation> parseArchiveLocation(const QString& text) {
    ArchiveLocation location;
    if (!text.startsWith(PostgresScheme, Qt::CaseInsensitive)) {
        if (text.trimmed().isEmpty()) return unexpected(badLocation(text));
        location.filePath = text;
        return location;
    }
    location.kind = ArchiveLocation::Kind::Postgres;
    const QString rest = text.mid(PostgresScheme.size());
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) return unexpected(badLocation(text));
    QString authority = rest.left(slash);
    const QString path = rest.mid(slash + 1);
    if (path.isEmpty() || path.contains(u'/') || path.contains(u'?'))
        return unexpected(badLocation(text));
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userPart = authority.left(at);
        if (userPart.contains(u':'))
            return unexpected(
                ArchiveFault{ArchiveFaultKind::BadLocation, passwordInLocationText()});
        location.user = QUrl::fromPercentEncoding(userPart.toUtf8());
        authority = authority.mid(at + 1);
    }
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon >= 0) {
        bool numeric = false;
        location.port = authority.mid(colon + 1).toInt(&numeric);
        if (!numeric || location.port < 1 || location.port > 65535)
            return unexpected(badLocation(text));
        authority = authority.left(colon);
    }
    location.host = QUrl::fromPercentEncoding(authority.toUtf8());
    location.databaseName = QUrl::fromPercentEncoding(path.toUtf8());
    if (location.host.isEmpty() || location.databaseName.isEmpty())
        return unexpected(badLocation(text));
    return location;
}

QString defaultArchivePath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QStringLiteral("Korvalen/archive.sqlite"));
}

}  // namespace korvalen
