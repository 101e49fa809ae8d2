#pragma once

#include <QString>

#include "casio/CasioState.h"

namespace korvalen {

// The error code that only says the fiscal period or list asked for is empty: not an error.
inline constexpr int NoRecordsInPeriod = 14;

// What the printer's error codes and status flags say to the user.

// The text of a device error code; empty for a code without one.
QString deviceErrorText(int code);

// What is shown after the number of a code without a text.
QString unknownCodeText();

// The message for the status flags that are set in `now` and were clear in `before`. They are
// tested in the order 8, 9, 6, 11, 10 and a later text replaces an earlier one, so a single
// message is shown; empty when no flag with a text rose.
QString risingFlagMessage(const StatusFlags& now, const StatusFlags& before);

}  // namespace korvalen
