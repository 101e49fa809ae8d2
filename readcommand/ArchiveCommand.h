#pragma once

#include <QDate>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>

#include "archive/ArchiveResult.h"
#include "archive/ArchivedRead.h"
#include "common/Expected.h"

namespace korvalen {

class Archive;
enum class ReadExitCode : int;

// korvalen-read's archive: opened (and migrated) before anything else is touched; a fault is
// its Greek sentence on `messages` and ArchiveFailed.
Expected<std::unique_ptr<Archive>, ReadExitCode> openReadArchive(const QString& location,
                                                                 std::FILE* messages);

// An archive fault as korvalen-read tells it, one line.
void printArchiveFault(std::FILE* messages, const ArchiveFault& fault);

// --archive-list: one line per printer on `out`.
ReadExitCode listArchive(Archive& archive, std::FILE* out, std::FILE* messages);

// --archive-verify: one line per damaged read, then the count, on `out`; BadInput when any
// read is damaged.
ReadExitCode verifyArchive(Archive& archive, std::FILE* out, std::FILE* messages);

// --from-archive: the printer's latest read, or its latest on or before `day`; a printer or day
// the archive has no read of is BadInput, any other fault ArchiveFailed.
Expected<ArchivedRead, ReadExitCode> archivedReadOf(Archive& archive, const QString& serialNumber,
                                                    std::optional<QDate> day, std::FILE* messages);

}  // namespace korvalen
