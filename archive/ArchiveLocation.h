#pragma once

#include <QString>

#include "archive/ArchiveResult.h"

namespace korvalen {

// Where the archive is: one SQLite file, or a database on a PostgreSQL server.
struct ArchiveLocation {
    enum class Kind { SqliteFile, Postgres };
    Kind kind = Kind::SqliteFile;
    QString filePath;  // SqliteFile
    // Postgres, from postgresql://[user@]host[:port]/dbname. A host that starts with '/' after
    // percent-decoding is the folder of the server's Unix socket, as for libpq.
    QString user;  // empty: libpq's default (PGUSER, else the login name)
    QString host;
    int port = 0;  // 0: libpq's default (PGPORT, else 5432)
    QString databaseName;

    // As the user would write it again, without any password.
    QString shown() const;
};

// Reads a location as the user gives it. A text that starts with "postgresql://" is a server
// address, anything else a file path. An address with a password is refused: the password is
// for libpq's ~/.pgpass, PGPASSFILE or PGPASSWORD, never for a command line or the settings.
ArchiveResult<ArchiveLocation> parseArchiveLocation(const QString& text);

// The embedded default: archive.sqlite in the program's data folder (on Linux
// ~/.local/share/Korvalen/archive.sqlite), whatever the running program is called.
QString defaultArchivePath();

}  // namespace korvalen
