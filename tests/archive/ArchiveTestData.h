#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "archive/ArchivedRead.h"

namespace korvalen::test {

// A read of `zReports` Z reports, the same for the same arguments: an FP-700's two signatures
// (an FP-500's ds2 empty), a header change of Greek bytes at Z 1, a fault record at Z 2, read on
// 2026-03-`day` at 10:15 +02:00. `variant` changes every signature, for reads of other printers.
ReadToStore makeRead(const QByteArray& serial, int zReports, const QByteArray& model = "fp700",
                     int day = 2, int variant = 0);

// Runs `statements` on the SQLite file at `path` by hand, as someone editing an archive would;
// a statement that fails fails the test.
void runSql(const QString& path, const QStringList& statements);

}  // namespace korvalen::test
