#pragma once

#include <QDateTime>
#include <QString>

namespace korvalen {

struct PrinterSummary;
struct DamagedRead;
struct VerifyReport;
struct ArchivedComparison;

// korvalen-read's lines (contracts: the words and their order stay as they are).
// "archive: <serial> <model> <reads> reads, last Z <n>, last read <YYYY-MM-DD HH:MM>"
QString printerListLine(const PrinterSummary& printer);
// "archive: <serial> read <YYYY-MM-DD HH:MM>: <what is wrong>", the faults joined by "; ".
QString damagedReadLine(const DamagedRead& read);
// "archive: <N> reads checked, <K> damaged"
QString verifySummaryLine(const VerifyReport& report);

// A read's time as the lines give it: "YYYY-MM-DD HH:MM" at the reading machine's offset.
QString readTimeText(const QDateTime& when);

// The window's strip after a read compared with the latest archived one:
// «Διαφορές από την ανάγνωση της DD/MM/YYYY HH:MM: N» or
// «Καμία διαφορά από την ανάγνωση της DD/MM/YYYY HH:MM».
QString comparisonStripText(const ArchivedComparison& comparison);

// The user's messages (Greek), each naming the archive as the user wrote it.
QString badLocationText(const QString& text);
QString passwordInLocationText();
QString noDriverText(const QString& driver);
QString notAnArchiveText(const QString& where, const QString& why);
QString damagedText(const QString& where, const QString& reason);
QString newerSchemaText(const QString& where, int found, int known);
QString readOnlyText(const QString& where, const QString& reason);
QString lockedText(const QString& where);
QString serverDownText(const QString& where, const QString& reason);
QString authRefusedText(const QString& where, const QString& reason);
QString missingDatabaseText(const QString& where, const QString& reason);
QString storeFailedText(const QString& where, const QString& reason);
QString archiveFailedText(const QString& where, const QString& reason);
QString noReadOfText(const QString& serial);
QString noReadOfOnOrBeforeText(const QString& serial, const QString& day);
// After a read of a printer the archive did not know: nothing to compare it with.
QString firstReadOfText(const QString& serial);
// A read of the new Z reports of a printer the archive has no read of: it reads them all.
QString noBaseForNewOnlyText(const QString& serial);
// The Z reports read again did not match the archived read: the read was made in full.
QString overlapMismatchText(const QString& zNumbers);

// What verify says is wrong with one read (one clause each).
QString imageHashMismatchText();
QString readHashMismatchText();
QString previousHashMismatchText();
QString readsMissingBeforeText(int firstMissing, int lastMissing);
QString chainEndMismatchText();

}  // namespace korvalen
