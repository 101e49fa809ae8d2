#pragma once

#include <QString>
#include <optional>

#include "readout/ExportFile.h"

namespace korvalen {

// The earlier file of a comparison: an image (its rows as its replay decodes them) or an export
// of either format, with the file's name, size, time and SHA-256.
std::optional<EarlierFile> loadEarlierFile(const QString& fileName, QString* error);

}  // namespace korvalen
