#include "casio/TCasioFP500DM.h"

// Placeholder bodies until the status and identity commands are written.
bool TCasioFP500DM::RefreshStatus() { return false; }
bool TCasioFP500DM::ReadSerialNumber() { return false; }
bool TCasioFP500DM::ClearExtraInfo() { return false; }
bool TCasioFP500DM::ResetStatus() { return false; }
bool TCasioFP500DM::ReadStatus() { return false; }
bool TCasioFP500DM::ReadLastZRecord() { return false; }
bool TCasioFP500DM::ReadDaySignatureCount() { return false; }
bool TCasioFP500DM::SelectFunction(std::int32_t) { return false; }
