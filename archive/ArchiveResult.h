#pragma once

#include <QString>

#include "common/Expected.h"

namespace korvalen {

// What went wrong with the archive, so that a caller can choose its exit and the tests can tell
// the cases apart; the message says it to the user.
enum class ArchiveFaultKind {
    BadLocation,      // the location is neither a file path nor a postgresql:// address
    NoDriver,         // Qt's SQL driver for the location is not installed
    NotAnArchive,     // a file or database that holds something else; left as it was
    Damaged,          // an SQLite file that is truncated or corrupted
    NewerSchema,      // written by a newer program
    ReadOnly,         // the file or its folder cannot be written
    Locked,           // another program kept it locked beyond the busy timeout
    ServerDown,       // no PostgreSQL server answers at the address
    AuthRefused,      // the server refused the user
    MissingDatabase,  // the server has no such database
    NotFound,         // no such printer or read
    Failed,           // any other failure of a statement; the read was not stored
};

struct ArchiveFault {
    ArchiveFaultKind kind = ArchiveFaultKind::Failed;
    QString message;  // Greek, for the user, with the system's reason where there is one
};

// A value of the archive, or why there is none.
template <class T>
using ArchiveResult = Expected<T, ArchiveFault>;

}  // namespace korvalen
