#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace korvalen {

// An image the archive holds already: «Η εικόνα είναι ήδη στο αρχείο αναγνώσεων: η ανάγνωση της
// DD/MM/YYYY HH:MM.»
QString alreadyArchivedText(const QDateTime& ended);
// An image older than its printer's latest read `latest`: not stored, compared with the read
// just before it (`comparedWith`) when there is one.
QString olderImageText(const QDateTime& latest, const std::optional<QDateTime>& comparedWith);

}  // namespace korvalen
