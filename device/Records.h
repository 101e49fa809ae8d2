#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "common/DateTime.h"

// Records of the printer's fiscal memory. Signatures stay the printer's bytes (code page 1253).

struct TZRecord {
    std::int32_t ZNo = 0;
    TDateTime ZDate = 0;
    QByteArray DS;   // at most 40 bytes
    QByteArray DS2;  // at most 40 bytes; FP-700 only
    std::int32_t GPN = 0;
    std::int32_t Counter1 = 0;
    std::int32_t DisconnectionCount = 0;
    std::int32_t Counter3 = 0;
    std::int32_t Counter4 = 0;

    bool operator==(const TZRecord&) const = default;
};
using TZData = std::vector<TZRecord>;

struct TMRecord {
    std::int32_t ZNo = 0;
    std::int32_t HeaderChangeCount = 0;

    bool operator==(const TMRecord&) const = default;
};
using TMData = std::vector<TMRecord>;

struct TNRecord {
    std::int32_t ZNo = 0;
    std::int32_t ThirdCount = 0;
    std::int32_t InterventionCount = 0;
    std::int32_t FaultCount = 0;

    bool operator==(const TNRecord&) const = default;
};
using TNData = std::vector<TNRecord>;
