/*
 * Words the Greek messages about an image that was not added to the archive, because it is there
 * already or is older than the latest read. Both put their times through shownTime, which prints
 * date and time as the QDateTime holds them, without converting the offset.
 */
#include "visit/VisitTexts.h"

namespace korvalen {

namespace {

// DD/MM/YYYY HH:MM at the reading machine's offset, as the window's strip gives a read's time.
QString shownTime(const QDateTime& when) {
    const auto twoDigits = [](int value) { return QString::number(value).rightJustified(2, u'0'); };
    // Each arg call fills the lowest markers left, so day and month go first: 5 March 2024, 9:07
    // gives 05/03/2024 09:07.
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(twoDigits(when.date().day()), twoDigits(when.date().month()))
        .arg(when.date().year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(when.time().hour()), twoDigits(when.time().minute()));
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
