#pragma once

#include <QStringList>

namespace korvalen {

// The two kinds of database the archive lives in: the same tables, a few column types apart.
enum class SqlDialect { Sqlite, Postgres };

// The archive's schema, version by version. Version 1 keeps printers, reads with their images
// and chain, and the decoded records; version 2 adds the read a read of the new Z reports only
// builds on. A new archive is made by running every step from 0; an older one by the steps
// after its version, in one transaction.
inline constexpr int ArchiveSchemaVersion = 2;
inline constexpr const char* ArchiveFormatName = "korvalen-archive";

// The statements that take an archive from `fromVersion` to `fromVersion + 1`, the stored
// version included (0: an empty database, which gets the meta table first).
QStringList schemaStep(SqlDialect dialect, int fromVersion);

// Every step from `fromVersion` up to `toVersion`.
QStringList schemaSteps(SqlDialect dialect, int fromVersion, int toVersion);

}  // namespace korvalen
