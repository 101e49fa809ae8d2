#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace korvalen {

struct ZBlockLayout;

// The printer types the program reads, in the order of the window's type list.
enum class PrinterType : int {
    CasioFp500 = 0,  // also the FP-600
    CasioFp700 = 1,
};

inline constexpr int PrinterTypeCount = 2;

// Everything that sets one printer type apart from the other: the two differ only by this data.
struct CasioModel {
    PrinterType type;
    const char* key;             // korvalen-read's --model and the image's printer type
    const char* aliasKey;        // another key read as this type; null for none
    const char* shownName;       // the window's type list
    const char* exportFileName;  // the save dialog's proposal
    const ZBlockLayout* zBlock;  // its Z records in the fiscal memory
    bool secondSignature;        // its Z records carry a second signature (the grid's DS2)
};

// The model of `type`; every type has one.
const CasioModel& casioModel(PrinterType type);

// The name the window's type list shows ("Casio FP500 / FP600", "Casio FP700").
QString printerTypeName(PrinterType type);

// The key korvalen-read takes for a type ("fp500", "fp700"), and back; FP-600 is read as FP-500.
QByteArray printerTypeKey(PrinterType type);
std::optional<PrinterType> printerTypeFromKey(const QByteArray& key);

}  // namespace korvalen
