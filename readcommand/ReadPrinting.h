#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/WriteTextFile.h"
#include "device/DeviceMessages.h"
#include "readout/ReadProgressText.h"
#include "readout/ZCompare.h"
#include "readout/ZRow.h"

namespace korvalen {

// korvalen-read's lines on standard error: each message on one line, its kind first.

// A message of several lines on one: its lines joined by ": ".
void printLine(std::FILE* stream, MessageKind kind, const QString& text);

// Device messages as lines on standard error; a progress line in the way is ended first.
class StreamMessages final : public DeviceMessages {
  public:
    explicit StreamMessages(std::FILE* stream) : stream_(stream) {}
    void showTransientMessage(const QString& text, MessageKind kind) override;
    void startPhase(ReadPhase phase, std::int32_t zCount);
    void showProgress(qint64 received, qint64 expected);
    // The window's words, on a line of its own that each update writes over (a terminal only).
    void showProgressLine();
    void endProgressLine();

  private:
    std::FILE* stream_;
    bool progressShown_ = false;
    bool phaseStarted_ = false;
    ReadProgressText progress_;
};

// Why an output cannot be written, one line; a pipe without a reader is the user's to mend, in
// Greek.
void printWriteFailure(std::FILE* messages, const QString& fileName, WriteResult result,
                       const QString& reason);
// What an auditor must look at, one line each; the export does not change for them.
void printIntegrityFindings(std::FILE* stream, const std::vector<ZRow>& rows);
// A sentence may quote a file's text (a header, a name): escaped, it stays one line.
void printRefusal(std::FILE* stream, const QString& text);
// One difference a line, then the summary.
void printComparison(std::FILE* stream, const ZComparison& comparison);

}  // namespace korvalen
