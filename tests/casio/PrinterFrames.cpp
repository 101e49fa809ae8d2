#include "tests/casio/PrinterFrames.h"

#include <QList>

#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;

namespace {

bool checkSum(const QByteArray& frame) {
    char sum = 0;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) sum ^= frame[i];
    return !frame.isEmpty() && sum == frame.back();
}

}  // namespace

QByteArray hex(const char* pairs) {
    return QByteArray::fromHex(QByteArray(pairs));
}

QByteArray printerFrame(const QByteArray& body, HeaderOrder order) {
    QByteArray frame = order == HeaderOrder::Answer ? hex("AA 22 FD") : hex("AA FD 22");
    const qsizetype counted = body.size() + 1;
    frame.append(char(counted % 256));
    frame.append(char(counted / 256));
    frame.append(body);
    char sum = 0;
    for (char byte : frame) sum ^= byte;
    frame.append(sum);
    return frame;
}

QByteArray spoilChecksum(QByteArray frame);

QByteArray withSequence(QByteArray burst, int sequence) {
    // Only the burst's first frame is restamped; what follows it (noise, a damaged frame) stays.
    if (burst.size() < 5) return burst;
    const qsizetype size = 5 + qsizetype(static_cast<unsigned char>(burst[3])) +
                           256 * qsizetype(static_cast<unsigned char>(burst[4]));
    if (size <= 8 || burst.size() < size) return burst;
    const bool good = checkSum(burst.left(size));
    QByteArray frame = burst.left(size - 1);
    frame[7] = char(sequence);
    QByteArray restamped = printerFrame(
        frame.mid(5), frame.startsWith(hex("AA 22 FD")) ? HeaderOrder::Answer : HeaderOrder::Sent);
    if (!good) restamped = spoilChecksum(restamped);
    return restamped + burst.mid(size);
}

QByteArray spoilChecksum(QByteArray frame) {
    frame.back() = char(frame.back() ^ 0x5A);
    return frame;
}

QByteArray answerTo(const QByteArray& sent, int headLength, const QByteArray& text) {
    return printerFrame(sent.mid(5, headLength - 5) + text);
}

QByteArray pollAnswer(const QByteArray& data, bool endMark) {
    QByteArray body = hex("04 00 01 03 00 03 00");
    body.append(endMark ? char(0x80) : char(0x00));
    body.append(char(0x00));
    body.append(data);
    return printerFrame(body);
}

QByteArray ack() {
    return printerFrame(hex("04 00 01"));
}

SentKind kindOf(const QByteArray& frame) {
    if (frame.size() == 9) return SentKind::Opening;
    const QByteArray shortControl = frame.mid(9, 4);
    if (shortControl == hex("00 01 00 01")) return SentKind::Single;
    if (shortControl == hex("00 02 00 81")) return SentKind::BlockCommand;
    const QByteArray control = frame.mid(8, 5);
    if (control == hex("04 01 03 00 01")) return SentKind::FirstBlock;
    if (control == hex("04 01 03 00 00")) return SentKind::NextBlock;
    if (control == hex("04 00 03 00 80")) return SentKind::EndOfData;
    if (control == hex("05 00 04 00 81")) return SentKind::Closing;
    if (control == hex("03 00 03 00 81")) return SentKind::Poll;
    return SentKind::Other;
}

int sequenceOf(const QByteArray& frame) {
    return static_cast<unsigned char>(frame.at(7));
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
