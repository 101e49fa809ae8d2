#pragma once

#include <QString>
#include <QStringList>
#include "common/Expected.h"
#include "emulator/FiscalMemory.h"

namespace korvalen::emu {

// One stored field of an old Z report changed, as if the fiscal memory had been damaged or an
// export edited: a later read then differs from the one archived before.
struct ZTamper {
    int zNo = 0;
    QString field;  // one of zTamperFields()
    QString value;
};

// The fields a tamper may change: date ("YYYY-MM-DD HH:MM"), hourflag, signature, signature2,
// gpn, counter1, disconnections, counter3, counter4, counter5 (the last and signature2 an
// FP-700's only).
QStringList zTamperFields();

// "Z:FIELD:VALUE" (the value may hold ':', as a date does); why not for any other text.
Expected<ZTamper> parseZTamper(const QString& text);

// Changes the field in `memory`, or says why not (no such Z report, a field the model has not, a
// value that does not fit the block) with `memory` as it was.
Expected<void> applyZTamper(FiscalMemory& memory, const ZTamper& tamper);

}  // namespace korvalen::emu
