#include "casio/AnswerStatus.h"

#include <limits>

#include "casio/CasioStatusTexts.h"

namespace korvalen {

namespace {

// Some commands answer 123 where nothing went wrong that the user could act on.
constexpr int SilentForSomeCommands = 123;

// The identity and status answers carry no status field.
bool hasStatusField(const QByteArray& command) {
    return !command.startsWith('K') && !command.startsWith('S');
}

// The code as the answer writes it, before "no records" is taken for none. A field that is no
// number gives 0; the code is taken whole: cut to a byte, 256 would read as success and 999 as
// another error.
std::int32_t writtenCode(const QByteArray& command, const QByteArray& text) {
    const bool errorAnswer = text.startsWith('#');
    const QByteArray field = errorAnswer               ? text.mid(1, 3)
                             : hasStatusField(command) ? text.left(3)
                                                       : QByteArray();
    return parseDecimal(field).value_or(0);
}

}  // namespace

std::optional<std::int32_t> parseDecimal(const QByteArray& text) {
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

std::int32_t answerErrorCode(const QByteArray& command, const QByteArray& text) {
    const std::int32_t code = writtenCode(command, text);
    return code == NoRecordsInPeriod ? 0 : code;
}

AnswerStatus evaluateAnswer(const QByteArray& command, const QByteArray& text,
                            const StatusBefore& before) {
    AnswerStatus status;
    const std::int32_t written = writtenCode(command, text);
    status.deviceError = answerErrorCode(command, text);
    status.data = hasStatusField(command) ? text.mid(3) : text;

    status.flags[StatusFlag::CmosReset] = before.fiscalFlag;
    status.flags[StatusFlag::ZReportDue] =
        written == 10 || (before.lastZDate - before.lastZRecordDate >= 1.0 && before.lastZ != 0);

    if (status.deviceError != 0) {
        status.lastError = before.lastError;
        status.lastErrorText = before.lastErrorText;
        // A repeated error is neither announced nor recorded again.
        if (status.deviceError != before.lastError) {
            const QString errorText = deviceErrorText(status.deviceError);
            const char letter = command.isEmpty() ? '\0' : command[0];
            const bool silent = status.deviceError == SilentForSomeCommands &&
                                (letter == 'F' || letter == 'K' || letter == 'Z');
            if (!silent)
                status.message = QStringLiteral("(%1) ").arg(int(status.deviceError)) +
                                 (errorText.isEmpty() ? unknownCodeText() : errorText);
            status.lastError = status.deviceError;
            status.lastErrorText = errorText;
            status.connectionState = ConnectionState::DeviceError;
        }
    } else {
        status.connectionState = status.flags[StatusFlag::NoRoomForSignatures]
                                     ? ConnectionState::DeviceError
                                     : ConnectionState::Ready;
        status.message = risingFlagMessage(status.flags, before.statusFlags);
        status.lastError = 0;
        status.lastErrorText = status.message;
    }
    return status;
}

}  // namespace korvalen
