#pragma once

#include <QString>

#include "readout/FiscalMemoryRead.h"

namespace korvalen {

// What the user is told of a read that did not end in Done: each failure says what happened and
// what to do next, in the words of the glossary (Glossary.h). The message window shows the
// whole text; korvalen-read prints it on one line.
ReadMessage failureMessage(ReadResult result, const DeviceFailure& failure);

// The window's strip after such a read, one line that agrees with the message: empty when the
// connection's own line (the printer that answered, or that none did) says it already.
QString failureStripText(ReadResult result, const DeviceFailure& failure);

}  // namespace korvalen
