#pragma once

#include <QString>

#include "common/WriteTextFile.h"

namespace korvalen {

// A write's outcome as a result to compare; its reason, when it failed, also in `reason`.
inline WriteResult resultOf(const WriteOutcome& outcome, QString* reason = nullptr) {
    if (outcome) return WriteResult::Done;
    if (reason) *reason = outcome.error().reason;
    return outcome.error().result;
}

}  // namespace korvalen
