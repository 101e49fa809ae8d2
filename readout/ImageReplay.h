#pragma once

#include <QString>
#include <optional>

#include "casio/PrinterTypes.h"
#include "common/DateTime.h"
#include "image/FiscalMemoryImage.h"
#include "readout/FiscalMemoryRead.h"
#include "readout/ReadBase.h"
#include "readout/ZRow.h"

namespace korvalen {

class DeviceMessages;
class StopRequest;
class TickSource;

// The printer type an image names.
PrinterType imagePrinterType(const FiscalMemoryImage& image);
// When the image's read ended, in local time; 0 when the header does not say.
DateTime imageReadEnd(const FiscalMemoryImage& image);
// The offset from UTC, in seconds, of the time the image's read ended; none when not told.
std::optional<int> imageReadUtcOffset(const FiscalMemoryImage& image);

// What the replay of an image came to.
struct ReplayReport {
    ReadResult result = ReadResult::CommunicationProblem;
    FiscalMemoryRecords records;  // when Done
    std::vector<ZRow> rows;       // when Done: the rows its read makes
    QString failure;              // why, in a sentence, when the result is not Done
    std::vector<DeviceNote> notes;  // what the replayed read noted
    // The read the image builds on (its header's buildsOnSha256). Replayed alone, such an image
    // is refused (failure says so, in Greek); replayed on its base, the records are whole.
    QString buildsOnSha256;
};

// The text that refuses an image of a read of the new Z reports replayed without its base.
QString partialImageRefusal(const QString& buildsOnSha256);

// Reads the image's fiscal memory as a live read would: the real driver and the real read, with
// the image's printer answering on an in-process port. An image beyond what a read can make
// (imageBoundsProblem) is refused before anything is replayed. The driver waits on a clock that
// jumps (JumpingTickSource): the replay waits no real time, so its cost is its frames. Messages
// of the driver go to `messages` (may be null); `stop` (may be null) ends the replay at the
// driver's next safe point, as it ends a read, with the result Stopped.
ReplayReport replayImageRead(const FiscalMemoryImage& image, DeviceMessages* messages,
                             const StopRequest* stop = nullptr);

// The replay of an image whose read built on `base` (the archived read its header names): the
// image's exchanges and the base's records give the whole read, as the live read gave it. An
// image that builds on no read, or on another than `base`, is refused.
ReplayReport replayImageReadOnBase(const FiscalMemoryImage& image, const ReadBase& base,
                                   DeviceMessages* messages, const StopRequest* stop = nullptr);

// The replay alone, without the bounds, its driver waiting on `clock`.
ReplayReport replayImageReadOn(const FiscalMemoryImage& image, DeviceMessages* messages,
                               const StopRequest* stop, TickSource& clock,
                               const ReadBase* base = nullptr);

}  // namespace korvalen
