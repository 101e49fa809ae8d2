#pragma once

#include <QString>
#include <cstdio>
#include <optional>

#include "common/Expected.h"
#include "image/FiscalMemoryImage.h"
#include "image/SigningKey.h"
#include "readout/EarlierFileLoad.h"

namespace korvalen {

struct ReadOptions;
enum class ReadExitCode : int;

// What korvalen-read loads before anything is read, so that a refused file costs no read: the
// image replayed instead of a port (--from-image), the earlier file the read is compared with
// (--compare) and the key that signs the image kept of the read (--sign).
struct ReadInputs {
    std::optional<FiscalMemoryImage> replayed;
    std::optional<EarlierFile> earlier;
    std::optional<SigningKey> signingKey;
};

// Loads them in that order; the first refused one is the sentence. The image is not replayed
// here: its one replay is the read itself.
Expected<ReadInputs> loadReadInputs(const ReadOptions& options);

// korvalen-read --verify-image: checks the file's structure, hash and signature, replays its read
// and prints its header, every text escaped (common/PrintableText.h), and "signed by
// <fingerprint>" or "unsigned" on `out`. Done when whole, BadInput with a sentence on `messages`
// otherwise.
ReadExitCode verifyImageFile(const QString& fileName, std::FILE* out, std::FILE* messages);

}  // namespace korvalen
