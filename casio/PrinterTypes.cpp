/*
 * Holds the table of printer models and finds a row by type or by key, so that the differences
 * between models stay data.
 */
#include "casio/PrinterTypes.h"

#include <array>
#include <cstring>

#include "casio/RecordLayout.h"

namespace korvalen {

namespace {

// casioModel picks rows by fixed index: the FP500 row must stay first and the FP700 row second.
const std::array<CasioModel, PrinterTypeCount> Models = {{
    {PrinterType::CasioFp500, "fp500", "fp600", "Casio FP500 / FP600", "FP500-600.LOG",
     &Fp500ZBlock, false},
    {PrinterType::CasioFp700, "fp700", nullptr, "Casio FP700", "FP700.LOG", &Fp700ZBlock, true},
}};

}  // namespace

const CasioModel& casioModel(PrinterType type) {
    return type == PrinterType::CasioFp700 ? Models[1] : Models[0];
}

QString printerTypeName(PrinterType type) {
    return QString::fromUtf8(casioModel(type).shownName);
}

QByteArray printerTypeKey(PrinterType type) {
    return QByteArray(casioModel(type).key);
}

std::optional<PrinterType> printerTypeFromKey(const QByteArray& key) {
    // The null test keeps an empty key from matching a model without an alias.
    for (const CasioModel& model : Models)
        if (key == model.key || (model.aliasKey && key == model.aliasKey)) return model.type;
    return std::nullopt;
}

}  // namespace korvalen
