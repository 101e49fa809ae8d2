// A block read (I, L, N) through the driver's real transaction, its CasioLine, against a scripted
// port that answers every frame the line writes with a frame built from the input, on the test
// clock.
// A model of the read follows along: the read must succeed exactly when every frame got a good
// answer within its eight transmissions and no poll answer was too short, and a read that
// succeeded must hold the data of the good poll answers in order, nothing else.
//
// Input: the command, then one record per written frame: a flags byte (bit 0 end mark, bit 1
// spoiled checksum, bit 2 unanswered, bit 3 two bursts, bit 4 noise before the frame, bit 5 a
// poll answer too short to carry a block) and the poll's data with a one-byte length. Past the
// end of the input, and past its first ScriptedFrames records, every frame gets a good answer
// and every poll the end mark.
#include <cstdint>

#include "casio/CasioLine.h"
#include "clock/Wait.h"
#include "fuzz/FuzzFrames.h"
#include "link/CasioLink.h"
#include "tests/support/ManualTickSource.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;

namespace {

enum Flag : std::uint8_t {
    EndMark = 1,
    Spoiled = 2,
    Unanswered = 4,
    TwoBursts = 8,
    Noise = 16,
    TooShort = 32,
};

// What the read should come to, worked out from the answers as they are sent.
struct Model {
    bool failed = false;
    int unansweredInARow = 0;
    QByteArray data;
};

// Frames are told apart by views into them: every copy would be an allocation per write.
bool isPoll(const QByteArray& frame) {
    return frame.size() == 14 &&
           controlOf(QByteArrayView(frame).sliced(FramePayloadIndex, 5)) == LinkControl::Poll;
}

bool isBlockCommand(const QByteArray& frame) {
    return frame.size() >= 13 && controlOf(QByteArrayView(frame).sliced(
                                     FramePayloadIndex + 1, 4)) == LinkControl::BlockCommand;
}

// The answer to a command frame repeats its head, up to the data (and so its sequence number),
// then the status field.
QByteArray commandAnswer(const QByteArray& frame, qsizetype dataLength) {
    const qsizetype head = frame.size() - dataLength - 1 - 5;
    QByteArray body;
    body.reserve(head + 3);
    body.append(QByteArrayView(frame).sliced(5, head));
    body.append("000");
    return fuzz::printerFrame(body);
}

// The sequence number of a frame the line wrote, which the printer's answer carries.
char sequenceOf(const QByteArray& frame) {
    return frame.size() > 7 ? frame[7] : char(0x01);
}

// Frames whose answers an input scripts at most. Retries, noise and split answers all happen
// within them; more frames only make the read longer, and the fuzzer learns more from many short
// reads than from a few long ones.
constexpr int ScriptedFrames = 24;

// The port and the clock outlive the inputs; each input has a line of its own, so that what one
// input left in the receiver goes with it.
struct Rig {
    Rig() {
        port.open();
        port.setCtsFollowsRts(true);
    }
    ManualTickSource clock;
    ScriptedSerialPort port;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig* rig = new Rig;
    CasioLine line(rig->port);
    line.setClock(rig->clock);
    fuzz::FuzzInput input(data, size);
    static const char* const commands[] = {"I", "L", "N"};
    const QByteArray command = commands[input.byte() % 3];
    const QByteArray range = command == "I" ? QByteArray("00010003") : QByteArray();

    Model model;
    int scripted = 0;
    rig->port.onWrite = [&](const QByteArray& frame) {
        if (model.failed) return;
        const bool poll = isPoll(frame);
        const bool scriptEnded = input.atEnd() || ++scripted > ScriptedFrames;
        const std::uint8_t flags = scriptEnded ? std::uint8_t(EndMark) : input.byte();
        const QByteArrayView pollData = scriptEnded ? QByteArrayView() : input.recordView();
        const char sequence = sequenceOf(frame);
        QByteArray answer;
        if (poll)
            answer = (flags & TooShort) ? fuzz::ack(sequence)
                                        : fuzz::pollAnswer(pollData, flags & EndMark, sequence);
        else if (isBlockCommand(frame))
            answer = commandAnswer(frame, range.size());
        else
            answer = fuzz::ack(sequence);

        if (flags & (Spoiled | Unanswered)) {
            // Eight transmissions in all, then the transaction gives up.
            if (++model.unansweredInARow > CasioLine::MaxRetries) model.failed = true;
            if (flags & Unanswered) return;
            answer.back() = char(answer.back() ^ 0x5A);
        } else {
            model.unansweredInARow = 0;
            if (poll && (flags & TooShort)) model.failed = true;
            if (poll && !(flags & (EndMark | TooShort))) model.data.append(pollData);
        }
        // Noise without a frame header in it: a false header is the receive buffer's own case.
        if (flags & Noise) answer.prepend(QByteArray(1 + flags % 7, char(0x55)));
        if (flags & TwoBursts) {
            const qsizetype cut = 1 + flags % (answer.size() - 1);
            rig->port.feed(answer.left(cut));
            rig->port.feed(answer.mid(cut));
        } else {
            rig->port.feed(answer);
        }
    };

    const TransactionResult result = line.run(command, range);
    rig->port.onWrite = {};
    rig->port.clearEvents();
    if (result.done == model.failed) fuzz::fail("the read's result is not the model's");
    if (result.done && result.readData != model.data)
        fuzz::fail("the read's data is not the good poll answers' data");

    // What the input left on the line goes with it and its line, so that the next input starts
    // afresh and every run frees what it took (a run that keeps memory is run again by the
    // fuzzer's leak check).
    processPendingEvents();
    return 0;
}
