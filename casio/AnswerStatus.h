#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "casio/CasioState.h"
#include "common/DateTime.h"

namespace korvalen {

// What an answer's status is read against: the device as the answer finds it.
struct StatusBefore {
    std::int32_t lastError = 0;
    QString lastErrorText;
    StatusFlags statusFlags{};
    // The status answer's fiscal flag: a CMOS reset the printer went through.
    bool fiscalFlag = false;
    DateTime lastZDate = 0;
    DateTime lastZRecordDate = 0;
    std::int32_t lastZ = 0;
};

// What the driver makes of a command's answer: its error code and data, and the device state
// and message that follow from them.
struct AnswerStatus {
    // As the printer wrote it, whole (256 is an error, not 0); 0 also for "no records".
    std::int32_t deviceError = 0;
    // The answer's text with its status field cut off; the identity and status answers, which
    // have none, keep their text whole.
    QByteArray data;
    StatusFlags flags{};
    std::int32_t lastError = 0;
    QString lastErrorText;
    // Unchanged when a repeated error leaves the state as it was.
    std::optional<ConnectionState> connectionState;
    // What to show the user as a warning; empty for nothing.
    QString message;
};

// A decimal number as the printer writes it: an optional sign and digits, nothing else.
std::optional<std::int32_t> parseDecimal(const QByteArray& text);

// The error code in `text`, the answer to `command` after the head that mirrors the command
// frame: an error answer "#nnn", else the status field; 0 when it is no number, and for the
// code that only says the period asked for is empty.
std::int32_t answerErrorCode(const QByteArray& command, const QByteArray& text);

// Reads the status of `text`, the answer to `command` after its head, against `before`: the
// error code, the flags it raises, what the device state becomes and what the user is told.
AnswerStatus evaluateAnswer(const QByteArray& command, const QByteArray& text,
                            const StatusBefore& before);

}  // namespace korvalen
