/*
 * Builds the byte frames a simulated printer sends and plays that printer behind a scripted serial
 * port. A frame the driver writes arrives through the port's onWrite hook, is recorded by kind,
 * and is then left unanswered or answered through feed(). The control field picks the answer: a
 * mirrored head for commands, a queued or closing block for polls, an acknowledgement for the
 * other known kinds.
 */
#include "tests/casio/PrinterFrames.h"

#include <QList>

#include "link/CasioLink.h"
#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;

QByteArray hex(const char* pairs) {
    return QByteArray::fromHex(QByteArray(pairs));
}

QByteArray printerFrame(const QByteArray& body, HeaderOrder order) {
    return wrapFrame(
        order == HeaderOrder::Answer ? FrameHeaderOrder::AA22FD : FrameHeaderOrder::AAFD22, body);
}

QByteArray spoilChecksum(QByteArray frame);

QByteArray withSequence(QByteArray burst, int sequence) {
    // Only the burst's first frame is restamped; what follows it (noise, a damaged frame) stays.
    if (burst.size() < FrameOverhead) return burst;
    // The counted bytes include the checksum, so size spans the whole first frame and size - 1
    // leaves the checksum out.
    const qsizetype size = FrameOverhead + frameCountedBytes(burst);
    // The sequence byte must lie before the checksum, and the declared length must have arrived in
    // full.
    if (size <= FrameSequenceIndex + 1 || burst.size() < size) return burst;
    // Read before restamping, because wrapping the body again computes a fresh checksum and would
    // hide a spoilt one.
    const bool good = checkFrameChecksum(burst.left(size));
    QByteArray frame = burst.left(size - 1);
    frame[FrameSequenceIndex] = char(sequence);
    QByteArray restamped =
        printerFrame(frame.mid(FrameOverhead),
                     frame.startsWith(frameHeader(FrameHeaderOrder::AA22FD)) ? HeaderOrder::Answer
                                                                             : HeaderOrder::Sent);
    if (!good) restamped = spoilChecksum(restamped);
    return restamped + burst.mid(size);
}

QByteArray spoilChecksum(QByteArray frame) {
    // XOR with a nonzero value changes the byte whatever it was; a second call would restore it.
    // The frame must not be empty.
    frame.back() = char(frame.back() ^ 0x5A);
    return frame;
}

QByteArray answerTo(const QByteArray& sent, int headLength, const QByteArray& text) {
    // headLength counts from the start of the sent frame, so the overhead is subtracted to get the
    // length within the body.
    return printerFrame(sent.mid(FrameOverhead, headLength - FrameOverhead) + text);
}

QByteArray pollAnswer(const QByteArray& data, bool endMark) {
    return pollAnswerFrame(FrameHeaderOrder::AA22FD, 1, endMark ? PollBlock::End : PollBlock::Next,
                           data);
}

QByteArray ack() {
    return printerFrame(frameBody(1, {}));
}

SentKind kindOf(const QByteArray& frame) {
    const std::optional<LinkControl> control = frameControl(frame);
    if (!control) return SentKind::Other;
    switch (*control) {
        case LinkControl::Opening:
            return SentKind::Opening;
        case LinkControl::SingleCommand:
            return SentKind::Single;
        case LinkControl::BlockCommand:
            return SentKind::BlockCommand;
        case LinkControl::FirstBlock:
            return SentKind::FirstBlock;
        case LinkControl::NextBlock:
            return SentKind::NextBlock;
        case LinkControl::EndOfData:
            return SentKind::EndOfData;
        case LinkControl::Closing:
            return SentKind::Closing;
        case LinkControl::Poll:
            return SentKind::Poll;
    }
    return SentKind::Other;
}

int sequenceOf(const QByteArray& frame) {
    // Without the cast a byte such as 0xFF could read as -1 instead of 255.
    return static_cast<unsigned char>(frame.at(FrameSequenceIndex));
}

ScriptedPrinter::ScriptedPrinter(ScriptedSerialPort& port) : port_(port) {
    port_.onWrite = [this](const QByteArray& frame) {
        // Recorded before stayQuiet is asked, so kinds() also lists frames left unanswered.
        kinds_.push_back(kindOf(frame));
        if (stayQuiet && stayQuiet(frame)) return;
        if (const auto answer = answerFor(frame)) port_.feed(*answer);
    };
}

ScriptedPrinter::~ScriptedPrinter() {
    // The hook captures this, so it must go before the printer does; the port has to outlive the
    // printer.
    port_.onWrite = {};
}

std::optional<QByteArray> ScriptedPrinter::answerFor(const QByteArray& frame) {
    switch (kindOf(frame)) {
        case SentKind::Single:
        case SentKind::BlockCommand:
            // The extra 1 is the sent checksum: a 20-byte frame with 4 data bytes gives a head of
            // 15.
            return answerTo(frame, int(frame.size()) - commandDataLength - 1, commandText);
        case SentKind::Poll: {
            // This end mark takes the poll's number even when mirrorSequence is false.
            if (polls.empty()) return withSequence(pollAnswer({}, true), sequenceOf(frame));
            QByteArray answer = polls.front();
            polls.pop_front();
            return mirrorSequence ? withSequence(answer, sequenceOf(frame)) : answer;
        }
        case SentKind::Other:
            return std::nullopt;
        default:
            return withSequence(ack(), sequenceOf(frame));
    }
}
