#include "tests/casio/PrinterFrames.h"

#include <QList>

#include "common/LinkFrame.h"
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
    const qsizetype size = FrameOverhead + frameCountedBytes(burst);
    if (size <= FrameSequenceIndex + 1 || burst.size() < size) return burst;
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
    frame.back() = char(frame.back() ^ 0x5A);
    return frame;
}

QByteArray answerTo(const QByteArray& sent, int headLength, const QByteArray& text) {
    return printerFrame(sent.mid(FrameOverhead, headLength - FrameOverhead) + text);
}

QByteArray pollAnswer(const QByteArray& data, bool endMark) {
    QByteArray payload = hex("03 00 03 00");
    payload.append(endMark ? char(0x80) : char(0x00));
    payload.append(char(0x00));
    payload.append(data);
    return printerFrame(frameBody(1, payload));
}

QByteArray ack() {
    return printerFrame(frameBody(1, {}));
}

SentKind kindOf(const QByteArray& frame) {
    if (frame.size() == ShortestFrame) return SentKind::Opening;
    const QByteArray shortControl = frame.mid(FramePayloadIndex + 1, 4);
    if (shortControl == hex("00 01 00 01")) return SentKind::Single;
    if (shortControl == hex("00 02 00 81")) return SentKind::BlockCommand;
    const QByteArray control = frame.mid(FramePayloadIndex, 5);
    if (control == hex("04 01 03 00 01")) return SentKind::FirstBlock;
    if (control == hex("04 01 03 00 00")) return SentKind::NextBlock;
    if (control == hex("04 00 03 00 80")) return SentKind::EndOfData;
    if (control == hex("05 00 04 00 81")) return SentKind::Closing;
    if (control == hex("03 00 03 00 81")) return SentKind::Poll;
    return SentKind::Other;
}

int sequenceOf(const QByteArray& frame) {
    return static_cast<unsigned char>(frame.at(FrameSequenceIndex));
}

ScriptedPrinter::ScriptedPrinter(ScriptedSerialPort& port) : port_(port) {
    port_.onWrite = [this](const QByteArray& frame) {
        kinds_.push_back(kindOf(frame));
        if (stayQuiet && stayQuiet(frame)) return;
        if (const auto answer = answerFor(frame)) port_.feed(*answer);
    };
}

ScriptedPrinter::~ScriptedPrinter() {
    port_.onWrite = {};
}

std::optional<QByteArray> ScriptedPrinter::answerFor(const QByteArray& frame) {
    switch (kindOf(frame)) {
        case SentKind::Single:
        case SentKind::BlockCommand:
            return answerTo(frame, int(frame.size()) - commandDataLength - 1, commandText);
        case SentKind::Poll: {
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
