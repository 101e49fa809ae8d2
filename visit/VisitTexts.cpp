#include "visit/VisitTexts.h"

namespace korvalen {

namespace {

QString shownTime(const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

}  // namespace

QString alreadyArchivedText(const QDateTime& ended) {
    return QStringLiteral("Η εικόνα είναι ήδη στο αρχείο αναγνώσεων: η ανάγνωση της %1.")
        .arg(shownTime(ended));
}

QString olderImageText(const QDateTime& latest, const std::optional<QDateTime>& comparedWith) {
    if (!comparedWith)
        return QStringLiteral(
                   "Η εικόνα είναι παλαιότερη από κάθε ανάγνωση αυτού του Φ/Μ στο αρχείο "
                   "(η τελευταία: της %1) και δεν φυλάχτηκε.")
            .arg(shownTime(latest));
    return QStringLiteral(
               "Η εικόνα είναι παλαιότερη από την τελευταία ανάγνωση αυτού του Φ/Μ στο αρχείο "
               "(της %1) και δεν φυλάχτηκε· συγκρίθηκε με την ανάγνωση της %2.")
        .arg(shownTime(latest), shownTime(*comparedWith));
}

}  // namespace korvalen
