#pragma once

#include <QByteArray>

#include "archive/ArchivedRead.h"
#include "image/FiscalMemoryImage.h"
#include "readout/FiscalMemoryRead.h"

namespace korvalen {

// What the archive keeps of a good read: its sealed image (the file's bytes, and the image they
// hold, whose header says who was read, where and when) and the records the read decoded. The
// same for a live read, korvalen-read's replay and an image opened in the window.
ReadToStore readToStore(const FiscalMemoryImage& image, const QByteArray& imageBytes,
                        const FiscalMemoryRecords& records);

}  // namespace korvalen
