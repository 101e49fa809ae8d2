#pragma once

#include <QString>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "image/FiscalMemoryImage.h"
#include "image/ImageRecorder.h"
#include "image/SigningKey.h"
#include "readout/EarlierFileLoad.h"

namespace korvalen {

struct AuditComparison;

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
    // Loads the image to replay, the earlier file and the key that signs the image before
    // anything is read. False, with a message on `messages`, when one of them is refused. The
    // image is not replayed here: its one replay is the read itself.
    bool prepare(const ReadOptions& options, std::FILE* messages);
    // The options as the read runs them: a replay takes the image's printer type and port.
    void adjust(ReadOptions& options) const;
    // The image to replay instead of a read, or null for a live read.
    const FiscalMemoryImage* replayedImage() const { return replayed_ ? &*replayed_ : nullptr; }
    // Starts keeping the image of the read on `device` when --image is given.
    void attach(FiscalMemoryDevice& device, const ReadOptions& options);
    // After a good read: closes the image kept of it (its end, the printer it read) and signs it
    // with --sign's key, so that its hash is final. Once only; later calls change nothing. False,
    // with a sentence in `error`, when the image could not be signed.
    bool seal(const PrinterStatus& printer, const ReadOptions& options, QString* error = nullptr);
    // SHA-256 of the image kept or replayed, in hex; empty when there is none.
    QString imageSha256() const;
    // The fingerprint of the key that signed that image; empty when it is unsigned.
    QString imageSigner() const;
    // When the read ended: the replayed image's time, else now.
    DateTime readEnd() const;
    // After a good read: the image kept of it, sealed (and signed), as its file holds it; empty
    // without --image; nothing, with a sentence in `error`, when it could not be signed.
    std::optional<QByteArray> imageBytes(const PrinterStatus& printer, const ReadOptions& options,
                                         QString* error);
    // After a good read, before anything is written: false, with a message on `messages`, when
    // the earlier file is an image of another printer than the one read.
    bool checkEarlierPrinter(const PrinterStatus& printer, const ReadOptions& options,
                             std::FILE* messages) const;
    // The comparison of `rows` with the earlier file as the audit report shows it; nothing
    // without one.
    std::optional<AuditComparison> auditComparison(const std::vector<ZRow>& rows) const;
    // Its offset from UTC in seconds: the replayed image's, else this machine's now.
    std::optional<int> readUtcOffset() const;
    // After a good read: compares its rows with the earlier file. Done or Differs.
    ReadExitCode finish(const std::vector<ZRow>& rows, std::FILE* messages);

  private:
    std::optional<FiscalMemoryImage> replayed_;
    std::optional<EarlierFile> earlier_;
    std::unique_ptr<ImageRecorder> recorder_;
    std::optional<SigningKey> signingKey_;
    bool sealed_ = false;
};

// korvalen-read --verify-image: checks the file's structure, hash and signature, replays its read
// and prints its header, every text escaped (common/PrintableText.h), and "signed by
// <fingerprint>" or "unsigned" on `out`. Done when whole, BadInput with a sentence on `messages`
// otherwise.
ReadExitCode verifyImageFile(const QString& fileName, std::FILE* out, std::FILE* messages);

}  // namespace korvalen
