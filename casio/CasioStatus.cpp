#include <limits>
#include <optional>

#include "casio/CasioStatusTexts.h"
#include "casio/TCasioFP500DM.h"
#include "common/Cp1253.h"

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

constexpr int NoRecordsInPeriod = 14;  // an empty fiscal period, not an error
constexpr int SilentForSomeCommands = 123;
constexpr char DateSeparator = '/';
constexpr char TimeSeparator = ':';
constexpr int CenturyWindowYears = 50;

// A decimal number as the printer writes it: an optional sign and digits, nothing else.
std::optional<std::int32_t> ParseDecimal(const QByteArray& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Puts `what` in front of the 1-based position `index`; past the end it is appended.
void InsertAt(QByteArray& text, char what, qsizetype index) {
    text.insert(qBound(qsizetype(0), index - 1, text.size()), what);
}

bool ReadTwoDigits(const QByteArray& text, qsizetype at, int& value) {
    const char tens = text[at];
    const char units = text[at + 1];
    if (tens < '0' || tens > '9' || units < '0' || units > '9') return false;
    value = (tens - '0') * 10 + (units - '0');
    return true;
}

// Reads "DD/MM/YY HH:NN:SS"; a two-digit year falls in the hundred years that begin fifty
// years before the current one.
std::optional<TDateTime> ParseSeparatedStamp(const QByteArray& text) {
    static constexpr char Layout[] = "99/99/99 99:99:99";
    if (text.size() != qsizetype(sizeof(Layout) - 1)) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (Layout[i] != '9' && text[i] != Layout[i]) return std::nullopt;
    DateTimeParts parts;
    if (!ReadTwoDigits(text, 0, parts.day) || !ReadTwoDigits(text, 3, parts.month) ||
        !ReadTwoDigits(text, 6, parts.year) || !ReadTwoDigits(text, 9, parts.hour) ||
        !ReadTwoDigits(text, 12, parts.minute) || !ReadTwoDigits(text, 15, parts.second))
        return std::nullopt;
    const int centuryBase = DecodeDateTime(Now()).year - CenturyWindowYears;
    parts.year += centuryBase / 100 * 100;
    if (parts.year < centuryBase) parts.year += 100;
    return EncodeDateTime(parts);
}

}  // namespace

QString DeviceErrorText(int code) {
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
        default:
            return {};
    }
}

QString RisingFlagMessage(const StatusFlags& now, const StatusFlags& before) {
    struct FlagText {
        StatusFlag flag;
        const QString& text;
    };
    const FlagText order[] = {
        {sfCmosReset, CmosResetText},       {sfFiscalMemoryNearlyFull, MemoryNearlyFullText},
        {sfCmosReloaded, CmosReloadedText}, {sfNoRoomForSignatures, NoRoomForSignaturesText},
        {sfZReportDue, ZDueText},
    };
    QString message;
    for (const FlagText& entry : order)
        if (now[entry.flag] && !before[entry.flag]) message = entry.text;
    return message;
}

void TCasioFP500DM::ParseResponseStatus(std::int32_t Kind, std::int32_t HeadLength,
                                        const QByteArray& Command) {
    FResponseFlags = {};
    FDeviceError = 0;
    FResponseData.clear();
    QString message;

    const char letter = Command.isEmpty() ? '\0' : Command[0];
    // The identity and status answers carry no status field.
    if (letter == 'K' || letter == 'S') Kind = 0;

    FResponseData = FLastFrame.mid(qMax(HeadLength, 0));

    // A field that is no number leaves the code as it is; the code is a byte.
    const auto readCode = [this](const QByteArray& field) {
        if (const auto code = ParseDecimal(field)) FDeviceError = std::uint8_t(*code);
    };
    const bool errorAnswer = FResponseData.startsWith('#');
    if (errorAnswer) readCode(FResponseData.mid(1, 3));
    if (Kind == 1) {
        readCode(errorAnswer ? FResponseData.mid(1, 3) : FResponseData.left(3));
        FResponseData.remove(0, 3);
    }

    FResponseFlags[sfCmosReset] = FFiscalFlag;
    FResponseFlags[sfZReportDue] =
        FDeviceError == 10 || (FLastZDate - FLastZRecordDate >= 1.0 && FLastZ != 0);

    if (FDeviceError == NoRecordsInPeriod) FDeviceError = 0;
    message = DeviceErrorText(FDeviceError);

    if (FDeviceError != 0) {
        // A repeated error is neither announced nor recorded again.
        if (FDeviceError != FLastError) {
            const bool silent = FDeviceError == SilentForSomeCommands &&
                                (letter == 'F' || letter == 'K' || letter == 'Z');
            if (!silent)
                Messages().ShowTransientMessage(
                    QStringLiteral("(%1) ").arg(int(FDeviceError)) + message, MessageKind::Warning);
            FLastError = FDeviceError;
            FLastErrorText = message;
            FConnectionState = csDeviceError;
        }
    } else {
        FConnectionState = csReady;
        if (FResponseFlags[sfNoRoomForSignatures]) FConnectionState = csDeviceError;
        message = RisingFlagMessage(FResponseFlags, FStatusFlags);
        FLastError = 0;
        FLastErrorText = message;
        if (!message.isEmpty()) Messages().ShowTransientMessage(message, MessageKind::Warning);
    }

    FStatusFlags = FResponseFlags;
}

std::int32_t TCasioFP500DM::StrToIntSafe(const QByteArray& Text) {
    if (const auto value = ParseDecimal(Text)) return *value;
    Messages().ShowTransientMessage(NumberErrorText, MessageKind::Warning);
    return 0;
}

TDateTime TCasioFP500DM::DeviceDateTime(const QByteArray& Text) {
    QByteArray separated = Text;
    InsertAt(separated, TimeSeparator, 11);
    InsertAt(separated, TimeSeparator, 9);
    InsertAt(separated, ' ', 7);
    InsertAt(separated, DateSeparator, 5);
    InsertAt(separated, DateSeparator, 3);
    if (const auto value = ParseSeparatedStamp(separated)) return *value;
    Messages().ShowTransientMessage(DateErrorText + DecodeCp1253(separated), MessageKind::Error);
    return 0;
}

TDateTime TCasioFP500DM::DecodeStamp(const QByteArray& Day, const QByteArray& Month,
                                     const QByteArray& Year, const QByteArray& HoursMinutes,
                                     const QByteArray& OneHourFlag) {
    TDateTime stamp = DeviceDateTime(Day + Month + Year + HoursMinutes + "00");
    // A stamp that did not convert stays 0, "not known", rather than becoming an hour past day 0.
    if (StrToIntSafe(OneHourFlag) == 2 && stamp != 0) stamp += OneHour;
    return stamp;
}
