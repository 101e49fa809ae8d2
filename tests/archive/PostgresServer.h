#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace korvalen::test {

// A real PostgreSQL server of the test's own: initdb into a temporary folder, listening on a
// Unix socket in that folder only (no TCP), password authentication for the one user, stopped
// and removed at the end. Run as the `postgres` system user when the tests run as root (the
// server refuses root), as the current user otherwise.
class PostgresServer {
  public:
    static constexpr const char* User = "korvalen";
    static constexpr const char* Password = "archive-test-password";

    ~PostgresServer();
    // Empty on success, else what failed with the server's log.
    QString start();
    void stop();

    // The folder of the server's socket, and a location naming `database` on it.
    QString socketFolder() const;
    QString location(const QString& database) const;
    // A new empty database; empty on success, else the reason.
    QString createDatabase(const QString& name);

  private:
    QString run(const QStringList& command) const;
    std::unique_ptr<QTemporaryDir> folder_;
    QString binaries_;
    bool running_ = false;
};

// The server all PostgreSQL tests of the binary share; started on first use, stopped at exit.
PostgresServer& sharedPostgres();

// Unix users: the tests' own folders made usable by a user the server or a probe runs as.
bool runningAsRoot();
// Hands `path` (not recursively) to the user `name`; false when that fails.
bool giveTo(const QString& path, const char* name);

}  // namespace korvalen::test
