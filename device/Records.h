#pragma once

#include <QByteArray>
#include <array>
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
    // The block's four 4-digit counters in block order. The second counts disconnections; what
    // the other three count is not known, so they are named by their place, kept, never shown.
    std::int32_t counter1 = 0;
    std::int32_t disconnections = 0;
    std::int32_t counter3 = 0;
    std::int32_t counter4 = 0;

    bool operator==(const ZRecord&) const = default;
};

inline constexpr int HeaderLineCount = 6;

struct HeaderChangeRecord {
    std::int32_t zNo = 0;
    std::int32_t headerChanges = 0;  // header changes so far
    // The header the printer prints at the top of every receipt from this change on: six lines
    // of 24 bytes each, padded as the printer holds them.
    std::array<QByteArray, HeaderLineCount> headerLines{};

    bool operator==(const HeaderChangeRecord&) const = default;
};

// A fault or intervention record; its counts stand in the reverse of their order in the block.
struct FaultRecord {
    std::int32_t zNo = 0;
    std::int32_t thirdCount = 0;  // the block's third count, whose meaning is unknown; not shown
    std::int32_t interventions = 0;
    std::int32_t faults = 0;

    bool operator==(const FaultRecord&) const = default;
};

}  // namespace korvalen
