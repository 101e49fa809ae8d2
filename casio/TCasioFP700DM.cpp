#include "casio/TCasioFP700DM.h"

// Placeholder bodies until the FP-700 record reads are written.
bool TCasioFP700DM::ReadZRecord(std::int32_t, QByteArray&, QByteArray&, std::int32_t&,
                                std::int32_t&, TDateTime&, QByteArray&, std::int32_t&) {
    return false;
}
bool TCasioFP700DM::ReadZRecords(std::int32_t, std::int32_t, TZData&) { return false; }
