#pragma once

#include "casio/CasioFp500Driver.h"

namespace korvalen {

// Driver of the CASIO FP-700: the FP-500 driver with the longer Z record, which carries a
// second 40-character signature.
class CasioFp700Driver : public CasioFp500Driver {
    Q_OBJECT

  public:
    using CasioFp500Driver::CasioFp500Driver;

    bool readZRecord(std::int32_t zNumber, QByteArray& signature, QByteArray& signature2,
                     std::int32_t& counter5, std::int32_t& gpn, DateTime& zDateTime,
                     QByteArray& serialNumber, std::int32_t& zNo) override;
    bool readZRecords(std::int32_t fromZ, std::int32_t toZ, std::vector<ZRecord>& records) override;
};

}  // namespace korvalen
