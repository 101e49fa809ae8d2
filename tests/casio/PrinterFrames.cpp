#include "tests/casio/PrinterFrames.h"

#include <QList>

#include "tests/support/ScriptedSerialPort.h"

using namespace korvalen;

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
            if (polls.empty()) return pollAnswer({}, true);
            QByteArray answer = polls.front();
            polls.pop_front();
            return answer;
        }
        case SentKind::Other:
            return std::nullopt;
        default:
            return ack();
    }
}
