#include "tests/casio/PrinterFrames.h"

#include <QList>

#include "tests/support/ScriptedSerialPort.h"

QByteArray Hex(const char* pairs) {
    return QByteArray::fromHex(QByteArray(pairs));
}

QByteArray PrinterFrame(const QByteArray& body, HeaderOrder order) {
    QByteArray frame = order == HeaderOrder::Answer ? Hex("AA 22 FD") : Hex("AA FD 22");
    const qsizetype counted = body.size() + 1;
    frame.append(char(counted % 256));
    frame.append(char(counted / 256));
    frame.append(body);
    char sum = 0;
    for (char byte : frame) sum ^= byte;
    frame.append(sum);
    return frame;
}

QByteArray SpoilChecksum(QByteArray frame) {
    frame.back() = char(frame.back() ^ 0x5A);
    return frame;
}

QByteArray AnswerTo(const QByteArray& sent, int headLength, const QByteArray& text) {
    return PrinterFrame(sent.mid(5, headLength - 5) + text);
}

QByteArray PollAnswer(const QByteArray& data, bool endMark) {
    QByteArray body = Hex("04 00 01 03 00 03 00");
    body.append(endMark ? char(0x80) : char(0x00));
    body.append(char(0x00));
    body.append(data);
    return PrinterFrame(body);
}

QByteArray Ack() {
    return PrinterFrame(Hex("04 00 01"));
}

SentKind KindOf(const QByteArray& frame) {
    if (frame.size() == 9) return SentKind::Opening;
    const QByteArray shortControl = frame.mid(9, 4);
    if (shortControl == Hex("00 01 00 01")) return SentKind::Single;
    if (shortControl == Hex("00 02 00 81")) return SentKind::BlockCommand;
    const QByteArray control = frame.mid(8, 5);
    if (control == Hex("04 01 03 00 01")) return SentKind::FirstBlock;
    if (control == Hex("04 01 03 00 00")) return SentKind::NextBlock;
    if (control == Hex("04 00 03 00 80")) return SentKind::EndOfData;
    if (control == Hex("05 00 04 00 81")) return SentKind::Closing;
    if (control == Hex("03 00 03 00 81")) return SentKind::Poll;
    return SentKind::Other;
}

int SequenceOf(const QByteArray& frame) {
    return static_cast<unsigned char>(frame.at(7));
}

ScriptedPrinter::ScriptedPrinter(ScriptedSerialPort& port) : FPort(port) {
    FPort.OnWrite = [this](const QByteArray& frame) {
        FKinds.push_back(KindOf(frame));
        if (stayQuiet && stayQuiet(frame)) return;
        if (const auto answer = AnswerFor(frame)) FPort.Feed(*answer);
    };
}

ScriptedPrinter::~ScriptedPrinter() {
    FPort.OnWrite = {};
}

std::optional<QByteArray> ScriptedPrinter::AnswerFor(const QByteArray& frame) {
    switch (KindOf(frame)) {
        case SentKind::Single:
        case SentKind::BlockCommand:
            return AnswerTo(frame, int(frame.size()) - commandDataLength - 1, commandText);
        case SentKind::Poll: {
            if (polls.empty()) return PollAnswer({}, true);
            QByteArray answer = polls.front();
            polls.pop_front();
            return answer;
        }
        case SentKind::Other:
            return std::nullopt;
        default:
            return Ack();
    }
}
