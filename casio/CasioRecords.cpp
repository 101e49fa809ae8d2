#include "casio/TCasioFP500DM.h"

// Placeholder bodies until the fiscal memory reads are written.
bool TCasioFP500DM::ReadZRecord(std::int32_t, QByteArray&, QByteArray&, std::int32_t&,
                                std::int32_t&, TDateTime&, QByteArray&, std::int32_t&) {
    return false;
}
bool TCasioFP500DM::ReadZRecords(std::int32_t, std::int32_t, TZData&) { return false; }
bool TCasioFP500DM::ReadHeaderChanges(TMData&) { return false; }
bool TCasioFP500DM::ReadFaultRecords(TNData&) { return false; }
