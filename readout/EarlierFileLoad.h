#pragma once

#include <QString>

#include "common/Expected.h"
#include "readout/ExportFile.h"

namespace korvalen {

// The earlier file of a comparison: an image (its rows as its replay decodes them) or an export
// of any format (fixed-width, CSV, JSON), with the file's name, size, time and SHA-256.
Expected<EarlierFile> loadEarlierFile(const QString& fileName);

}  // namespace korvalen
