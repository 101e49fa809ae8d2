#pragma once

#include "casio/TCasioFP500DM.h"

// Driver of the CASIO FP-700: the FP-500 driver with the longer Z record, which carries a
// second 40-character signature.
class TCasioFP700DM : public TCasioFP500DM {
    Q_OBJECT

  public:
    using TCasioFP500DM::TCasioFP500DM;

    bool ReadZRecord(std::int32_t ZNumber, QByteArray& Signature, QByteArray& Signature2,
                     std::int32_t& Counter5, std::int32_t& GPN, TDateTime& ZDateTime,
                     QByteArray& SerialNumber, std::int32_t& ZNo) override;
    bool ReadZRecords(std::int32_t FromZ, std::int32_t ToZ, TZData& Records) override;
};
