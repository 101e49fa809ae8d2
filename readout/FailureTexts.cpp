/*
 * Turns the result of a read, with the failure behind it, into what the user is told: a window
 * message with its severity, or one line for the strip. Both functions switch over the same
 * results. CommunicationProblem leaves the switch, and the code after it chooses between the
 * lost-line text and the general one.
 */
#include "readout/FailureTexts.h"

#include "readout/ConnectionTexts.h"
#include "readout/ReadTexts.h"

namespace korvalen {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

// The heading of a message: its first line.
QString firstLine(const QString& text) {
    // A text without CR LF comes back whole; a bare line feed does not end the line here.
    return text.section(LineBreak, 0, 0);
}

}  // namespace

ReadMessage failureMessage(ReadResult result, const DeviceFailure& failure) {
    switch (result) {
        case ReadResult::Done:
            return {{}, MessageKind::None};
        case ReadResult::PortNotOpened:
            return {portErrorText(failure.reason), MessageKind::Error};
        case ReadResult::WrongPort:
            return {wrongPortText(), MessageKind::Warning};
        case ReadResult::Stopped:
            return {readStoppedText(), MessageKind::Information};
        case ReadResult::PrinterError:
            return {printerAnsweredErrorText(failure.printerCode, failure.printerText) + LineBreak +
                        printerErrorStepText(failure.printerCode),
                    MessageKind::Error};
        case ReadResult::OtherPrinterType:
            // Only the heading of the general text is kept; the sentence about the other model
            // takes the place of its remaining lines.
            return {firstLine(communicationProblemText()) + LineBreak +
                        otherPrinterTypeText(failure.otherModel),
                    MessageKind::Error};
        case ReadResult::CommunicationProblem:
            break;
    }
    // A printer that fell silent because its line went away: the user is told why.
    if (failure.kind == DeviceFailure::Kind::LineLost)
        return {lineLostText(failure.reason), MessageKind::Error};
    return {communicationProblemText(), MessageKind::Error};
}

QString failureStripText(ReadResult result, const DeviceFailure& failure) {
    switch (result) {
        case ReadResult::Done:
        case ReadResult::WrongPort:
            return {};
        case ReadResult::PortNotOpened:
            return portNotOpenedText(failure.reason);
        case ReadResult::Stopped:
            return readStoppedText();
        case ReadResult::PrinterError:
            return printerErrorStripText(failure.printerCode, failure.printerText);
        case ReadResult::OtherPrinterType:
            return otherPrinterTypeText(failure.otherModel);
        case ReadResult::CommunicationProblem:
            break;
    }
    // resultOf folds both LineLost and NoAnswer into CommunicationProblem, so the failure's kind
    // is what still tells them apart.
    if (failure.kind == DeviceFailure::Kind::LineLost) return lineLostText(failure.reason);
    return firstLine(communicationProblemText());
}

}  // namespace korvalen
