// How errors travel through the driver and the read:
// - Results. A transaction returns false when the line was not claimed, a frame went unanswered,
//   the printer refused a block write or read, or a stop was requested; the printer's own answer
//   (its status and error code) stays in the device state. The fiscal-memory reads turn both into a
//   value: the records, or a DeviceFailure (lastFailure: stopped, the printer's error, or no
//   readable answer).
// - Device messages. What the printer reports of itself (paper end, a Z report due, a status
//   flag that rose) is shown through DeviceMessages as its answer is read.
// - Notes. A field of a fiscal-memory record that does not convert reads as 0 and comes back as a
//   note with the records; it is never shown from here.
// - What the user is told of a read is decided once, by readFailureMessage, for the window and
//   korvalen-read alike.
// - Exceptions. Only the port throws: SerialPortError once a write is refused because its line
//   is gone. The transaction lets go of the line and passes it on; the device's thread and
//   korvalen-read catch it at their edge and report the line as lost. Nothing else here throws.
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
