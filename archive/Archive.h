#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/ArchiveLocation.h"
#include "archive/ArchiveResult.h"
#include "archive/ArchiveSchema.h"
#include "archive/ArchivedRead.h"

namespace korvalen {

struct ArchiveOpenOptions {
    // How long a statement waits for another program's lock on an SQLite file.
    std::chrono::milliseconds busyTimeout{5000};
    // How often a store is tried when two writers collide on a server.
    int storeAttempts = 8;
};

// The archive of reads: every successful read kept per printer, each chained to the one before
// it by SHA-256 (archive/ReadDigest.h). It holds one database connection of its own, used on the
// thread that opened it. Every operation gives its value or a fault with a Greek message.
class Archive {
  public:
    // Opens the archive at `location`, making it when the file or database is empty and
    // migrating an older one in a transaction. A file or database that holds anything else, is
    // damaged or newer is refused and left as it was; an SQLite file is checked to be writable.
    static ArchiveResult<std::unique_ptr<Archive>> open(const ArchiveLocation& location,
                                                        const ArchiveOpenOptions& options = {});
    static ArchiveResult<std::unique_ptr<Archive>> open(const QString& locationText,
                                                        const ArchiveOpenOptions& options = {});
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const ArchiveLocation& location() const { return location_; }
    SqlDialect dialect() const { return dialect_; }

    // Stores one read in one transaction, chained to the printer's latest read; nothing of it
    // when it fails. The stored read's summary.
    ArchiveResult<ReadSummary> store(const ReadToStore& read);
    // Whether a read is stored, decided inside the store's transaction once the printer's row is
    // locked: what it looks up (its reads, its latest) cannot change before the read is stored.
    using StoreCheck = std::function<ArchiveResult<bool>(Archive& archive)>;
    // As store(), with `check` asked first in the same transaction (again when the store is tried
    // again); nothing stored, and none, when it declines or fails.
    ArchiveResult<std::optional<ReadSummary>> storeChecked(const ReadToStore& read,
                                                           const StoreCheck& check);

    // Every printer, by serial number.
    ArchiveResult<std::vector<PrinterSummary>> printers();
    // A printer's reads in chain order; none for a printer the archive does not know.
    ArchiveResult<std::vector<ReadSummary>> readsOf(const QString& serialNumber);
    // The printer's latest read, or its latest that ended on or before `day` (at the reading
    // machine's offset); NotFound when there is none.
    ArchiveResult<ReadSummary> latestRead(const QString& serialNumber,
                                          std::optional<QDate> day = std::nullopt);
    // A read whole: its records and image bytes.
    ArchiveResult<ArchivedRead> loadRead(qint64 readId);
    // Every read's image and content against their SHA-256, every printer's chain from its
    // first read to its end.
    ArchiveResult<VerifyReport> verify();

    // The connection, for tests that edit an archive by hand.
    QSqlDatabase database() const;

  private:
    Archive(ArchiveLocation location, SqlDialect dialect, QString connectionName,
            ArchiveOpenOptions options);
    // What the database holds: nothing yet, or an archive of `version`.
    struct Identity {
        bool empty = false;
        int version = 0;
    };
    // Why one attempt to store failed, and whether another may succeed (a lock, a conflict).
    struct StoreFailure {
        ArchiveFault fault;
        bool retryable = false;
    };
    // One printer's chain looked at: its damaged reads and how many reads it has.
    struct PrinterCheck {
        std::vector<DamagedRead> damaged;
        int checked = 0;
    };

    ArchiveResult<void> prepare();
    ArchiveResult<Identity> checkIdentity();
    ArchiveResult<void> createOrMigrate();
    ArchiveResult<void> checkWritable();
    Expected<std::optional<ReadSummary>, StoreFailure> storeOnce(const ReadToStore& read,
                                                                 const StoreCheck& check);
    ArchiveResult<PrinterCheck> verifyPrinter(qint64 printerId, const QString& serial, int reads,
                                              const QString& head);

    ArchiveLocation location_;
    SqlDialect dialect_;
    QString connectionName_;
    QString heldFile_;  // the SQLite file, as this process's connections to it are counted
    ArchiveOpenOptions options_;
};

}  // namespace korvalen
