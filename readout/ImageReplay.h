#pragma once

#include <QString>
#include <optional>

#include "casio/PrinterTypes.h"
#include "common/DateTime.h"
#include "image/FiscalMemoryImage.h"
#include "readout/FiscalMemoryRead.h"

namespace korvalen {

class DeviceMessages;
class ZTable;

// The printer type an image names.
PrinterType imagePrinterType(const FiscalMemoryImage& image);
// When the image's read ended, in local time; 0 when the header does not say.
DateTime imageReadEnd(const FiscalMemoryImage& image);

// Reads the image's fiscal memory into the table as a live read would: the real driver and the
// real read, with the image's printer answering on an in-process port. Messages of the driver go
// to `messages` (may be null). On anything but Done, `failure` says why in a sentence.
ReadResult replayImage(const FiscalMemoryImage& image, ZTable& table, DeviceMessages* messages,
                       QString* failure);

}  // namespace korvalen
