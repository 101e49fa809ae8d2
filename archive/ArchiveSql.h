#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>

#include "archive/ArchiveResult.h"
#include "archive/ArchiveSchema.h"

namespace korvalen {

struct ArchiveLocation;

// What a failed statement means for the archive at `location`: a lock, a read-only or damaged
// file, a lost server, or a plain failure described by `failedText`.
ArchiveFault statementFault(const QSqlError& error, const ArchiveLocation& location,
                            QString (*failedText)(const QString&, const QString&));

// A failure to connect, as libpq or SQLite said it.
ArchiveFault connectionFault(const QSqlError& error, const ArchiveLocation& location);

// True when the server gave up a transaction that may simply be run again: two writers that
// collided (serialization failure, deadlock, a key taken at the same moment).
bool isRetryable(const QSqlError& error, SqlDialect dialect);

// The driver's own text of an error, on one line.
QString reasonOf(const QSqlError& error);

// Runs `statement` with `values` bound in order; false leaves the error in the query.
bool run(QSqlQuery& query, const QString& statement, std::initializer_list<QVariant> values = {});

// Bytes as a column takes them: empty bytes stay bytes, not NULL.
QVariant bytesValue(const QByteArray& bytes);

// One transaction on the connection, rolled back when it ends without commit(). On SQLite it
// takes the write lock at once (BEGIN IMMEDIATE), so that two writers queue instead of failing.
class SqlTransaction {
  public:
    SqlTransaction(QSqlDatabase db, SqlDialect dialect);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    bool begun() const { return begun_; }
    const QSqlError& error() const { return error_; }
    bool commit();

  private:
    QSqlDatabase db_;
    bool begun_ = false;
    bool done_ = false;
    QSqlError error_;
};

}  // namespace korvalen
