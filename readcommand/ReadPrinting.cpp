/*
 * Writes messages, progress, findings and comparisons as UTF-8 lines to a stdio stream. Messages
 * go through printLine, which puts the kind's word in front. StreamMessages shares one stream
 * between messages and a progress line rewritten in place; progressShown_ remembers whether that
 * line still lacks its newline. Progress figures are ignored until startPhase has been called.
 */
#include "readcommand/ReadPrinting.h"

#include "common/PrintableText.h"
#include "readout/ZIntegrity.h"

namespace korvalen {

namespace {

const char* kindWord(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return "information";
        case MessageKind::Warning:
            return "warning";
        case MessageKind::Error:
            return "error";
        // None, like a value outside the enumeration, takes the neutral word after the switch.
        case MessageKind::None:
            break;
    }
    return "message";
}

}  // namespace

void printLine(std::FILE* stream, MessageKind kind, const QString& text) {
    QString line = text;
    // The \r\n pairs go first: were \n replaced before them, each pair would leave a \r that sends
    // a terminal back to the line's start. "A\r\nB\nC" becomes "A: B C".
    line.replace(QStringLiteral("\r\n"), QStringLiteral(": ")).replace(u'\n', u' ');
    std::fprintf(stream, "%s: %s\n", kindWord(kind), line.toUtf8().constData());
    std::fflush(stream);
}

void StreamMessages::showTransientMessage(const QString& text, MessageKind kind) {
    endProgressLine();
    printLine(stream_, kind, text);
}

void StreamMessages::startPhase(ReadPhase phase, std::int32_t zCount) {
    progress_.startPhase(phase, zCount);
    phaseStarted_ = true;
    showProgressLine();
}

void StreamMessages::showProgress(qint64 received, qint64 expected) {
    // The connection's own read of the last Z is no part of the read's progress.
    if (!phaseStarted_) return;
    progress_.update(received, expected);
    showProgressLine();
}

void StreamMessages::showProgressLine() {
    // \r goes back to the line's start and ESC[K clears what a longer earlier text left to the
    // right. With no newline the stream may hold the text back, hence the flush.
    std::fprintf(stream_, "\rreading: %s\x1b[K", progress_.text().toUtf8().constData());
    std::fflush(stream_);
    progressShown_ = true;
}

// Clearing the flag with the newline makes a second call write nothing, so callers need not know
// whether a progress line is up.
void StreamMessages::endProgressLine() {
    if (!progressShown_) return;
    std::fputc('\n', stream_);
    progressShown_ = false;
}

void printWriteFailure(std::FILE* messages, const QString& fileName, WriteResult result,
                       const QString& reason) {
    if (result == WriteResult::NoReader)
        printLine(messages, MessageKind::Error,
                  QStringLiteral("Κανένα πρόγραμμα δεν διαβάζει από τον σωλήνα %1· η εξαγωγή δεν "
                                 "γράφτηκε")
                      .arg(fileName));
    else
        printLine(messages, MessageKind::Error,
                  QStringLiteral("cannot write %1: %2").arg(fileName, reason));
}

void printIntegrityFindings(std::FILE* stream, const std::vector<ZRow>& rows) {
    for (const IntegrityFinding& finding : integrityFindings(rows))
        std::fprintf(stream, "integrity: Z %d: %s\n", int(finding.z),
                     finding.text.toUtf8().constData());
    std::fflush(stream);
}

void printRefusal(std::FILE* stream, const QString& text) {
    std::fprintf(stream, "error: %s\n", printableText(text).toUtf8().constData());
    std::fflush(stream);
}

void printComparison(std::FILE* stream, const ZComparison& comparison) {
    for (const ZDifference& difference : comparison.differences)
        std::fprintf(stream, "%s\n", differenceLine(difference).toUtf8().constData());
    std::fprintf(stream, "%s\n", comparisonSummary(comparison).toUtf8().constData());
    std::fflush(stream);
}

}  // namespace korvalen
