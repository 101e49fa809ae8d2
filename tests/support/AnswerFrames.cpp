/*
 * Plays the printer's side of the link protocol on a scripted port. Each write of the driver is
 * taken as one frame, and answerFor() turns it into the reply that is fed back, or into silence. A
 * transaction spans several frames, so the state set by its command frame decides what later
 * blocks and polls do: a block write gathers its data into the last entry of `sent`, a block read
 * hands its data out poll by poll. The port must outlive this object, whose destructor still uses
 * it.
 */
#include "tests/support/AnswerFrames.h"

#include "link/CasioLink.h"
#include "link/LinkFrame.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;

namespace {

constexpr FrameHeaderOrder PrinterOrder = FrameHeaderOrder::AA22FD;

// The text after a frame's control field, up to the checksum.
QByteArray frameText(const QByteArray& frame, const QByteArray& field) {
    // A control field of 1 to 4 bytes has a length byte in front, so behind a 2-byte field the
    // text starts 3 bytes into the payload.
    const qsizetype lengthByte = field.size() >= 1 && field.size() <= 4 ? 1 : 0;
    const qsizetype start = FramePayloadIndex + lengthByte + field.size();
    // The last 1 leaves out the checksum byte.
    return frame.mid(start, frame.size() - start - 1);
}

QByteArray reply(int sequence, const QByteArray& field, const QByteArray& text) {
    return wrapFrame(PrinterOrder, frameBody(sequence, framePayload(field, text)));
}

// The answer text behind the echoed command.
QByteArray answerText(const QByteArray& cmd, const Answer& answer) {
    // An error takes the place of the whole answer; any data in it is ignored.
    if (answer.deviceError != 0) return errorAnswer(answer.deviceError);
    const bool noStatusField = cmd.startsWith('K') || cmd.startsWith('S');
    return noStatusField ? answer.data : doneAnswer() + answer.data;
}

}  // namespace

AnswerFrames::AnswerFrames(ScriptedSerialPort& port) : port_(port) {
    port_.open();
    port_.setCtsFollowsRts(true);
    port_.onWrite = [this](const QByteArray& frame) {
        if (const auto answer = answerFor(frame)) port_.feed(*answer);
    };
}

AnswerFrames::~AnswerFrames() {
    // The hook holds `this`, so the port must not keep it after the object is gone.
    port_.onWrite = nullptr;
}

std::vector<QByteArray> AnswerFrames::commands() const {
    std::vector<QByteArray> letters;
    for (const Sent& s : sent) letters.push_back(s.cmd);
    return letters;
}

Answer AnswerFrames::nextAnswer(const QByteArray& cmd, const QByteArray& data) {
    // With a responder set, the queue is left untouched. With neither, the command stays
    // unanswered.
    if (responder) return responder(cmd, data);
    if (answers.empty()) return NoAnswer;
    Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<QByteArray> AnswerFrames::answerFor(const QByteArray& frame) {
    // A repeat is the same frame byte for byte. It is dropped here so that it neither enters
    // `sent` again nor uses up another answer.
    if (frame == quietFrame_) return std::nullopt;
    const std::optional<LinkControl> control = frameControl(frame);
    if (!control || frame.size() <= FrameSequenceIndex) return std::nullopt;
    // Without the cast a sequence byte of 0x80 could read as -128 instead of 128.
    const int sequence = static_cast<std::uint8_t>(frame[FrameSequenceIndex]);
    const QByteArray field = controlField(*control);
    const QByteArray text = frameText(frame, field);

    switch (*control) {
        case LinkControl::Opening:
            // The same command bytes in a new transaction are a new command, not a repeat.
            quietFrame_.clear();
            writing_ = false;
            return reply(sequence, field, {});
        case LinkControl::SingleCommand:
        case LinkControl::BlockCommand: {
            // The first letter tells a write from a read; the command letters follow it.
            const QByteArray commandText = text.mid(1);
            const QByteArray cmd = commandText.left(commandLength(commandText));
            const bool write = text.startsWith(WriteLetter);
            const bool blockWrite = write && *control == LinkControl::BlockCommand;
            // A block write's data comes in later frames, so a responder sees it empty here.
            const QByteArray data = blockWrite ? QByteArray() : commandText.mid(cmd.size());
            sent.push_back({cmd, data});
            const Answer answer = nextAnswer(cmd, data);
            if (!answer.answered) {
                quietFrame_ = frame;
                return std::nullopt;
            }
            writing_ = blockWrite;
            if (*control == LinkControl::BlockCommand && !write) {
                // After an error nothing is left to hand out, and the first poll gets the end
                // mark.
                readData_ = answer.deviceError == 0 ? answer.data : QByteArray();
                firstBlock_ = true;
            }
            return reply(sequence, field, text.left(1) + cmd + answerText(cmd, answer));
        }
        case LinkControl::FirstBlock:
        case LinkControl::NextBlock:
            if (writing_ && !sent.empty()) sent.back().data += text.mid(1);
            return reply(sequence, field, text.left(1) + doneAnswer());
        case LinkControl::EndOfData:
            return reply(sequence, field, text.left(1) + doneAnswer());
        case LinkControl::Closing:
            if (writing_ && !sent.empty()) {
                // Only at the closing is it known which block was the last. A 300-byte document
                // sent as two 256-byte blocks has gathered 512 bytes, and the 212 filling zeros go
                // here.
                QByteArray& document = sent.back().data;
                while (document.endsWith('\0')) document.chop(1);
            }
            writing_ = false;
            return reply(sequence, field, text + doneAnswer());
        case LinkControl::Poll: {
            // 600 bytes go out as a first block of 256, next blocks of 256 and 88, and then the
            // end mark.
            if (readData_.isEmpty()) return pollAnswerFrame(PrinterOrder, sequence, PollBlock::End);
            const QByteArray block = readData_.left(LinkBlockSize);
            readData_.remove(0, block.size());
            const PollBlock kind = firstBlock_ ? PollBlock::First : PollBlock::Next;
            firstBlock_ = false;
            return pollAnswerFrame(PrinterOrder, sequence, kind, block);
        }
    }
    return std::nullopt;
}
