/*
 * Holds the Z table's column descriptions and the rules that depend on the column: how a cell is
 * written as text and which numbers it can keep. The functions take a column number and use it
 * either as an index into Columns or to choose a case.
 */
#include "readout/ZRow.h"

#include <limits>

#include "common/Cp1253.h"

namespace korvalen {

namespace {

// Indexed by the ZColumn values, so the entries must stand in that enum's order; the extra one
// beyond ZFieldCount is ID. A label may end in a blank, which is why its users here trim it.
const std::array<ZColumnInfo, ZFieldCount + 1> Columns = {{
    {"ZDATE", QStringLiteral("Ημερομηνία - Ώρα"), 0},
    {"Z", QStringLiteral("α/α Ζ"), 6},
    {"GPN", QStringLiteral("Γεν. ΔΦΣΣ."), 6},
    {"DS", QStringLiteral("Γενική Ημερήσια Υπογραφή "), 0},
    {"DS2", QStringLiteral("Hμερήσια Σύνοψη Υπογραφής Δεδομένων"), 0},
    {"ERR1", QStringLiteral("Αποσυνδέσεις"), 0},
    {"ERR2", QStringLiteral("Βλάβες"), 0},
    {"ERR3", QStringLiteral("Αλλ. Λεκτικών"), 0},
    {"ERR4", QStringLiteral("Επεμβάσεις"), 0},
    {"ID", QStringLiteral("ID"), 0},
}};

// GPN is the numeric column left out, as it takes the full 32 bits.
bool isSmallIntColumn(int column) {
    return column == ZColumn::Z || isCountColumn(column);
}

}  // namespace

const ZColumnInfo& zColumnInfoOf(int column) {
    // at() checks the range: a column of -1 becomes a huge index and throws std::out_of_range
    // instead of reading outside the array.
    return Columns.at(std::size_t(column));
}

QString zCellText(const ZRow& row, int column) {
    switch (column) {
        case ZColumn::ZDate:
            return row.madeAt == 0 ? QString()
                                   : formatDateTime(QStringLiteral("DD/MM/YYYY HH:NN"), row.madeAt);
        case ZColumn::Z:
            return QString::number(row.number);
        case ZColumn::Gpn:
            return QString::number(row.generalNumber);
        case ZColumn::Ds:
        case ZColumn::Ds2: {
            // The signature as the grid shows it, without the padding of a short one.
            QString text =
                decodeCp1253(column == ZColumn::Ds ? row.signature : row.secondSignature);
            while (text.endsWith(u' ')) text.chop(1);
            return text;
        }
        // The four counts come here; ID would too, and reads as 0.
        default:
            return QString::number(countShownIn(row.counts, column));
    }
}

// The number comes in as long long so that a value beyond 32 bits can still be tested and named in
// the message.
std::optional<QString> zNumberRefusal(int column, long long number) {
    const QString label = Columns[std::size_t(column)].label.trimmed();
    // Both limits are allowed values: Z and the counts run from -32768 to 32767, so 40000 is
    // refused for Z but accepted for GPN.
    const long long low = isSmallIntColumn(column) ? std::numeric_limits<std::int16_t>::min()
                                                   : std::numeric_limits<std::int32_t>::min();
    const long long high = isSmallIntColumn(column) ? std::numeric_limits<std::int16_t>::max()
                                                    : std::numeric_limits<std::int32_t>::max();
    if (number < low || number > high)
        return QStringLiteral(
                   "Η τιμή %1 δεν είναι έγκυρη για το πεδίο '%2'. Επιτρέπονται τιμές από %3 έως "
                   "%4.")
            .arg(number)
            .arg(label)
            .arg(low)
            .arg(high);
    return std::nullopt;
}

}  // namespace korvalen
