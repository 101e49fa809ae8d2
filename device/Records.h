#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "common/DateTime.h"

namespace korvalen {

// Records of the printer's fiscal memory. Signatures stay the printer's bytes (code page 1253).

struct ZRecord {
    std::int32_t zNo = 0;
    DateTime zDate = 0;
    QByteArray ds;   // at most 40 bytes
    QByteArray ds2;  // at most 40 bytes; FP-700 only
    std::int32_t gpn = 0;
    std::int32_t counter1 = 0;
    std::int32_t disconnectionCount = 0;
    std::int32_t counter3 = 0;
    std::int32_t counter4 = 0;

    bool operator==(const ZRecord&) const = default;
};

struct HeaderChangeRecord {
    std::int32_t zNo = 0;
    std::int32_t headerChangeCount = 0;

    bool operator==(const HeaderChangeRecord&) const = default;
};

struct FaultRecord {
    std::int32_t zNo = 0;
    std::int32_t thirdCount = 0;
    std::int32_t interventionCount = 0;
    std::int32_t faultCount = 0;

    bool operator==(const FaultRecord&) const = default;
};

}  // namespace korvalen
