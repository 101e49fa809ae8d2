// The error shapes are listed once, at the top of common/Expected.h. In the driver: a transaction
// returns false when the line was not claimed, a frame went unanswered, the printer refused a
// block write or read, or a stop was requested; the printer's own answer (its status and error
// code) stays in the device state, and each operation turns both into its DeviceResult (stopped,
// the printer's error, or no readable answer). What the user is told of a read is decided once,
// by readFailureMessage, for the window and korvalen-read alike.
#include "casio/CasioDriver.h"

namespace korvalen {

bool CasioDriver::executeCommand(const QByteArray& cmd, const QByteArray& data) {
    const TransactionResult result =
        line_->run(cmd, data, {casio_.expectedReadSize, casio_.readLimit});
    if (result.lastAnsweredAt != 0) state_.lastCommTime = result.lastAnsweredAt;
    if (result.statusAnswered)
        readAnswerStatus(cmd, result.commandAnswer, result.commandHeadLength);
    if (result.readData) casio_.responseData = *result.readData;
    return result.done;
}

}  // namespace korvalen
