#pragma once

#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "image/FiscalMemoryImage.h"
#include "image/ImageRecorder.h"
#include "readout/ExportFile.h"

namespace korvalen {

class TextFileTarget;

class FiscalMemoryDevice;
class SerialPort;
struct PrinterStatus;
struct ReadOptions;
enum class ReadExitCode : int;

// korvalen-read's fiscal memory image and comparison: the image replayed instead of a port
// (--from-image), the image kept of a live read (--image), the earlier file the read is compared
// with (--compare).
class ReadEvidence {
  public:
    // Loads the image to replay and the earlier file before anything is read. False, with a
    // message on `messages`, when one of them is refused.
    bool prepare(const ReadOptions& options, std::FILE* messages);
    // The options as the read runs them: a replay takes the image's printer type and port.
    void adjust(ReadOptions& options) const;
    // The port the image answers on, or null for a live read. The caller owns it.
    SerialPort* makeReplayPort() const;
    // Starts keeping the image of the read on `device` when --image is given.
    void attach(FiscalMemoryDevice& device, const ReadOptions& options);
    // After a good read: closes the image kept of it (its end, the printer it read), so that
    // its hash is final. Once only; later calls change nothing.
    void seal(const PrinterStatus& printer, const ReadOptions& options);
    // SHA-256 of the image kept or replayed, in hex; empty when there is none.
    QString imageSha256() const;
    // When the read ended: the replayed image's time, else now.
    DateTime readEnd() const;
    // Its offset from UTC in seconds: the replayed image's, else this machine's now.
    std::optional<int> readUtcOffset() const;
    // After a good read whose export was written: writes the image and compares. Done, Differs
    // or WriteFailed.
    // The image goes to `imageTarget`, prepared before the read.
    ReadExitCode finish(const PrinterStatus& printer, const ReadOptions& options,
                        const std::vector<ZRow>& rows, TextFileTarget* imageTarget,
                        std::FILE* messages);

  private:
    std::optional<FiscalMemoryImage> replayed_;
    std::optional<ExportFile> earlier_;
    std::unique_ptr<ImageRecorder> recorder_;
    bool sealed_ = false;
};

// korvalen-read --verify-image: checks the file's structure and hash, replays its read and prints
// its header on `out`. Done when whole, BadInput with a sentence on `messages` otherwise.
ReadExitCode verifyImageFile(const QString& fileName, std::FILE* out, std::FILE* messages);

// The rows of an earlier file for --compare: an image (replayed) or an export of either format.
std::optional<ExportFile> loadEarlierFile(const QString& fileName, QString* error);

}  // namespace korvalen
