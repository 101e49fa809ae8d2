/*
 * Turns the printer's answers into driver state, user messages and decoded values.
 * readAnswerStatus has evaluateAnswer judge an answer against the previous state, then stores the
 * outcome in casio_ and state_ and shows at most one message. The conversion methods turn answer
 * fields into numbers and stamps; a field that does not convert becomes 0 and is reported through
 * conversionFailed, at once or as a note while a RecordConversions object lives. lastFailure reads
 * the stored error afterwards, so it must run before another command replaces it.
 */
#include <optional>

#include "casio/AnswerStatus.h"
#include "casio/CasioDriver.h"
#include "casio/CasioStatusTexts.h"
#include "common/Cp1253.h"

namespace korvalen {

namespace {

const QString ZDueText = QStringLiteral(
    "Έχουν περάσει 24 ώρες από το τελευταίο Ζ\r\n"
    "Υποχρεωτική έκδοση δελτίου Ζ");
const QString CmosResetText = QStringLiteral("Μηδενισμός μνήμης CMOS");
const QString CmosReloadedText = QStringLiteral("Επαναφόρτωση μνήμης CMOS");
const QString MemoryNearlyFullText = QStringLiteral(
    "Δεν υπάρχει αρκετός χώρος στη φορολογική μνήμη.\r\n"
    "θα χρειαστεί σύντομα αντικατάσταση");
const QString NoRoomForSignaturesText = QStringLiteral(
    "Δεν υπάρχει χώρος για περισσότερες υπογραφές\r\n"
    "Υποχρεωτική έκδοση δελτίου Ζ");
const QString NumberErrorText = QStringLiteral("Σφάλμα στη μετατροπή του αριθμού");
const QString DateErrorText = QStringLiteral("Σφάλμα στη μετατροπή της ημερομηνίας:");

constexpr char DateSeparator = '/';
constexpr char TimeSeparator = ':';
constexpr int CenturyWindowYears = 50;

// Puts `what` in front of the 1-based position `index`; past the end it is appended.
void insertAt(QByteArray& text, char what, qsizetype index) {
    text.insert(qBound(qsizetype(0), index - 1, text.size()), what);
}

// The caller makes sure that `at` and `at + 1` lie inside the text; on a non-digit `value` is left
// as it was.
bool readTwoDigits(const QByteArray& text, qsizetype at, int& value) {
    const char tens = text[at];
    const char units = text[at + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return false;
    value = (tens - '0') * 10 + (units - '0');
    return true;
}

// Reads "DD/MM/YY HH:NN:SS"; a two-digit year falls in the hundred years that begin fifty
// years before the current one.
std::optional<DateTime> parseSeparatedStamp(const QByteArray& text) {
    // A '9' marks a digit place. The length is tested first because the loop and the fixed offsets
    // below index without a check; the loop compares separators only, and readTwoDigits tests the
    // digits.
    static constexpr char Layout[] = "99/99/99 99:99:99";
    if (text.size() != qsizetype(sizeof(Layout) - 1)) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (Layout[i] != '9' && text[i] != Layout[i]) return std::nullopt;
    DateTimeParts parts;
    if (!readTwoDigits(text, 0, parts.day) || !readTwoDigits(text, 3, parts.month) ||
        !readTwoDigits(text, 6, parts.year) || !readTwoDigits(text, 9, parts.hour) ||
        !readTwoDigits(text, 12, parts.minute) || !readTwoDigits(text, 15, parts.second))
        return std::nullopt;
    // With 2025 as the current year the base is 1975 and its century 1900: "80" gives 1980, while
    // "24" gives 1924, which lies before the base and so becomes 2024.
    const int centuryBase = decodeDateTime(now()).year - CenturyWindowYears;
    parts.year += centuryBase / 100 * 100;
    if (parts.year < centuryBase) parts.year += 100;
    return encodeDateTime(parts);
}

}  // namespace

QString unknownCodeText() {
    return QStringLiteral("άγνωστος κωδικός");
}

QString deviceErrorText(int code) {
    switch (code) {
        case 10:
            return ZDueText;
        case 11:
            return QStringLiteral(
                "Δεν έχουν ορισθεί τα φορολογικά στοιχεία του χρήστη (επικεφαλίδα)");
        case 17:
            return QStringLiteral("Δεν έχει ορισθεί το Serial Number του μηχανισμού");
        case 21:
            return QStringLiteral("Απαιτείται Initialize");
        case 91:
            return QStringLiteral("Παρουσιάσθηκε πρόβλημα στην εκτυπωτική κεφαλή");
        case 92:
            return QStringLiteral("Τέλος χαρτιού");
        case 93:
            return QStringLiteral("Υπερθέρμανση εκτυπωτή");
        case 103:
            return QStringLiteral(
                "Λανθασμένος χαρακτήρας στην μεταφορά δεδομένων στο Φορολ.Μηχ/σμό");
        // Code 14, NoRecordsInPeriod, also ends here, as it is not an error.
        default:
            return {};
    }
}

QString risingFlagMessage(const StatusFlags& now, const StatusFlags& before) {
    struct FlagText {
        StatusFlag flag;
        const QString& text;
    };
    // Lowest priority first: if flags 8 and 10 rise together, the text of 10 is left. A flag that
    // stays set from one answer to the next gives no new message.
    const FlagText order[] = {
        {StatusFlag::CmosReset, CmosResetText},
        {StatusFlag::FiscalMemoryNearlyFull, MemoryNearlyFullText},
        {StatusFlag::CmosReloaded, CmosReloadedText},
        {StatusFlag::NoRoomForSignatures, NoRoomForSignaturesText},
        {StatusFlag::ZReportDue, ZDueText},
    };
    QString message;
    for (const FlagText& entry : order)
        if (now[entry.flag] && !before[entry.flag]) message = entry.text;
    return message;
}

void CasioDriver::readAnswerStatus(const QByteArray& command, const QByteArray& answer,
                                   int headLength) {
    // Copied before the assignments below replace these values; the rise of a flag can only be
    // seen against the previous answer.
    StatusBefore before;
    before.lastError = state_.lastError;
    before.lastErrorText = state_.lastErrorText;
    before.statusFlags = state_.statusFlags;
    before.fiscalFlag = casio_.fiscalFlag;
    before.lastZDate = state_.lastZDate;
    before.lastZRecordDate = casio_.lastZRecordDate;
    before.lastZ = state_.lastZ;
    const AnswerStatus status = evaluateAnswer(command, answer.mid(qMax(headLength, 0)), before);

    // Each evaluated answer replaces responseData, so a caller that needs it past the next command
    // keeps a copy, as readStatusAnswer does.
    casio_.deviceError = status.deviceError;
    casio_.responseData = status.data;
    state_.lastError = status.lastError;
    state_.lastErrorText = status.lastErrorText;
    // Without a value the connection state stays as it was.
    if (status.connectionState) state_.connectionState = *status.connectionState;
    state_.statusFlags = status.flags;
    if (!status.message.isEmpty())
        messages().showTransientMessage(status.message, MessageKind::Warning);
}

// A result of 0 may be a real zero or a failed conversion; a caller that must tell them apart
// checks the digits first, as takeStatusAnswer does for the last Z.
std::int32_t CasioDriver::toIntOrZero(const QByteArray& text) {
    if (const auto value = parseDecimal(text)) return *value;
    conversionFailed(NumberErrorText, MessageKind::Warning);
    return 0;
}

DateTime CasioDriver::deviceDateTime(const QByteArray& text) {
    QByteArray separated = text;
    // Takes DDMMYYHHNNSS and inserts from the right, so that each position still counts in the
    // original digits: "311224235900" becomes "3112242359:00", then "31122423:59:00", and at last
    // "31/12/24 23:59:00". A short text ends up with the wrong length and is refused by the
    // parser.
    insertAt(separated, TimeSeparator, 11);
    insertAt(separated, TimeSeparator, 9);
    insertAt(separated, ' ', 7);
    insertAt(separated, DateSeparator, 5);
    insertAt(separated, DateSeparator, 3);
    if (const auto value = parseSeparatedStamp(separated)) return *value;
    conversionFailed(DateErrorText + decodeCp1253(separated), MessageKind::Error);
    return 0;
}

void CasioDriver::conversionFailed(const QString& text, MessageKind kind) {
    // Notes carry the place in the record. Both values go into one arg() call, so a percent sign
    // in the printer's bytes is not taken for a placeholder.
    if (!noteConversions_)
        messages().showTransientMessage(text, kind);
    else
        conversionNotes_.push_back({QStringLiteral("%1 (%2)").arg(text, conversionPlace_), kind});
}

// Starts a fresh list of notes. Only one such object may live per driver: a second would clear the
// first one's notes and, when it ends, switch noting off for both.
CasioDriver::RecordConversions::RecordConversions(CasioDriver& driver) : driver_(driver) {
    driver_.noteConversions_ = true;
    driver_.conversionNotes_.clear();
    driver_.conversionPlace_.clear();
}

CasioDriver::RecordConversions::~RecordConversions() {
    // The notes themselves stay, to be read after the scope ends.
    driver_.noteConversions_ = false;
}

DeviceFailure CasioDriver::lastFailure() const {
    DeviceFailure failure;
    // A requested stop wins over a printer error; with neither, the failure keeps its default
    // kind.
    if (stopRequested()) {
        failure.kind = DeviceFailure::Kind::Stopped;
    } else if (state_.lastError != 0) {
        failure.kind = DeviceFailure::Kind::PrinterError;
        failure.printerCode = state_.lastError;
        failure.printerText = state_.lastErrorText;
    }
    return failure;
}

// The fields carry no seconds, so "00" completes the stamp. A flag of 2 adds one hour: 05, 03, 24,
// "1430" gives 05/03/24 15:30:00, and 23:30 moves into the next day.
DateTime CasioDriver::decodeStamp(const QByteArray& day, const QByteArray& month,
                                  const QByteArray& year, const QByteArray& hoursMinutes,
                                  const QByteArray& oneHourFlag) {
    DateTime stamp = deviceDateTime(day + month + year + hoursMinutes + "00");
    // A stamp that did not convert stays 0, "not known", rather than becoming an hour past day 0.
    if (toIntOrZero(oneHourFlag) == 2 && stamp != 0) stamp += OneHour;
    return stamp;
}

}  // namespace korvalen
