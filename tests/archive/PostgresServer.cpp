/*
 * Runs a throwaway PostgreSQL server for the tests through the command line tools initdb and
 * pg_ctl. start() makes the folder, the password file and the cluster, then starts the server;
 * run() carries out each command, as another user when the tests are root. Tests reach the server
 * through sharedPostgres(), which starts it once, then create databases and name them with
 * location(). A gtest environment stops the server after the last test, and the folder goes with
 * the PostgresServer object.
 */
#include "PostgresServer.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace korvalen::test {

namespace {

// Tries the version folders in descending order of name and takes the first that has initdb: with
// 15 and 16 present but no initdb in 16, the result is 15's bin folder. Empty when none has it.
QString findBinaries() {
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (auto version = found.crbegin(); version != found.crend(); ++version) {
        const QString bin = versions.filePath(*version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb"))) return bin;
    }
    return {};
}

}  // namespace

bool runningAsRoot() {
    return ::geteuid() == 0;
}

// An unknown user gives a null entry and so false, before chown is tried. The group becomes the
// user's primary group.
bool giveTo(const QString& path, const char* name) {
    const passwd* user = ::getpwnam(name);
    return user && ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
}

PostgresServer::~PostgresServer() {
    stop();
}

// Returns an empty string on success, else the command with its output. `command` needs at least
// the program, and folder_ must exist, as it is the working directory.
QString PostgresServer::run(const QStringList& command) const {
    QProcess process;
    QStringList arguments = command;
    QString program = arguments.takeFirst();
    if (runningAsRoot()) {
        // The program's name has to go into the list before `program` is overwritten below. The
        // "--" ends runuser's own options, so that those after it, such as -D, reach the program.
        arguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--"), program} +
                    arguments;
        program = QStringLiteral("runuser");
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder_->path());
    process.start(program, arguments);
    // A program that cannot be started also ends here, since waitForFinished then returns false.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("%1 %2 failed: %3")
            .arg(program, arguments.join(u' '), QString::fromLocal8Bit(process.readAll()));
    return {};
}

QString PostgresServer::start() {
    binaries_ = findBinaries();
    if (binaries_.isEmpty())
        return QStringLiteral(
            "no PostgreSQL server under /usr/lib/postgresql: scripts/install-deps");
    // A short folder: a socket's path may not be longer than about 100 bytes.
    folder_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/korvalen-pg-XXXXXX"));
    if (!folder_->isValid()) return QStringLiteral("no temporary folder");
    const QString passwordFile = folder_->filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(Password) < 0) return file.errorString();
    file.close();
    // Must come before initdb, which then runs as postgres: QTemporaryDir's folder is open to its
    // owner only, and giveTo is not recursive, so the password file is handed over too.
    if (runningAsRoot() &&
        (!giveTo(folder_->path(), "postgres") || !giveTo(passwordFile, "postgres")))
        return QStringLiteral("cannot hand the folder to the postgres user");
    const QString data = folder_->filePath(QStringLiteral("data"));
    if (QString failed = run(
            {binaries_ + QStringLiteral("/initdb"), QStringLiteral("-D"), data,
             QStringLiteral("-U"), QLatin1String(User), QStringLiteral("--pwfile=") + passwordFile,
             QStringLiteral("--auth-local=scram-sha-256"), QStringLiteral("--auth-host=reject"),
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
             QStringLiteral("--no-sync")});
        !failed.isEmpty())
        return failed;
    // No fsync here and no sync in initdb: the data need not outlive a crash, and the tests run
    // faster.
    const QString options =
        QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(folder_->path());
    if (QString failed =
            run({binaries_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data,
                 QStringLiteral("-l"), folder_->filePath(QStringLiteral("log")),
                 QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")});
        !failed.isEmpty()) {
        QFile log(folder_->filePath(QStringLiteral("log")));
        log.open(QIODevice::ReadOnly);
        return failed + QString::fromLocal8Bit(log.readAll());
    }
    running_ = true;
    // libpq takes the password from this variable, as location() carries none. It holds for the
    // whole process.
    qputenv("PGPASSWORD", Password);
    return {};
}

// Does nothing unless the server is running, so the destructor may call it again after the
// environment has. The fast mode disconnects open clients instead of waiting for them, and -w
// waits for the server to end before the folder is removed.
void PostgresServer::stop() {
    if (!running_) return;
    running_ = false;
    run({binaries_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
         folder_->filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("stop")});
}

QString PostgresServer::socketFolder() const {
    return folder_->path();
}

QString PostgresServer::location(const QString& database) const {
    // The folder's slashes must be encoded, or the first would end the host part: /tmp/x becomes
    // %2Ftmp%2Fx. All three values go into one arg() call because chained calls would take the %2
    // of %2F for a place marker.
    return QStringLiteral("postgresql://%1@%2/%3")
        .arg(QLatin1String(User), QString::fromLatin1(QUrl::toPercentEncoding(socketFolder())),
             database);
}

QString PostgresServer::createDatabase(const QString& name) {
    QString reason;
    {
        // CREATE DATABASE needs a connection to an existing database, here the `postgres` one that
        // initdb makes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                    QStringLiteral("korvalen-test-admin"));
        db.setHostName(socketFolder());
        db.setUserName(QLatin1String(User));
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setPassword(QLatin1String(Password));
        if (!db.open()) {
            reason = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name)))
                reason = query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("korvalen-test-admin"));
    return reason;
}

namespace {

class PostgresEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { server().stop(); }
    static PostgresServer& server() {
        static PostgresServer instance;
        return instance;
    }
};

// Registered while statics are initialised, so before RUN_ALL_TESTS. gtest owns the environment
// and deletes it.
PostgresEnvironment* const environment =
    static_cast<PostgresEnvironment*>(::testing::AddGlobalTestEnvironment(new PostgresEnvironment));

}  // namespace

PostgresServer& sharedPostgres() {
    // The static keeps the first outcome: a failed start is not tried again, but each call reports
    // it in the test that made it.
    static const QString started = PostgresEnvironment::server().start();
    if (!started.isEmpty())
        ADD_FAILURE() << "the test PostgreSQL server did not start: " << started.toStdString();
    return PostgresEnvironment::server();
}

}  // namespace korvalen::test
