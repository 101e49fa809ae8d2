#include "casio/CasioFrames.h"

#include <QtGlobal>

namespace korvalen {

namespace {

constexpr char FrameStart = char(0xAA);
constexpr char SentHeader2 = char(0xFD);
constexpr char SentHeader3 = char(0x22);
constexpr qsizetype FrameOverhead = 5;  // header and length field, before the counted bytes

// The checksum byte itself: every frame sent and received is summed, so no array is made for it.
char xorOf(const QByteArray& data, qsizetype count) {
    count = qMin(count, data.size());
    char sum = 0;
    for (qsizetype i = 0; i < count; ++i) sum ^= data[i];
    return sum;
}

}  // namespace

QByteArray xorChecksum(const QByteArray& data, qsizetype count) {
    return QByteArray(1, xorOf(data, count));
}

bool checkFrameChecksum(const QByteArray& frame) {
    if (frame.isEmpty()) return false;
    return xorOf(frame, frame.size() - 1) == frame.back();
}

QByteArray buildFrame(const QByteArray& controlField, const QByteArray& commandText,
                      const QByteArray& data, int& sequence, int& headLength) {
    // Only the short control fields carry a length byte, which counts itself.
    const bool lengthByte = controlField.size() >= 1 && controlField.size() <= 4;
    const qsizetype bodySize =
        (lengthByte ? 1 : 0) + controlField.size() + commandText.size() + data.size();

    ++sequence;
    if (sequence > 255) sequence = 2;

    QByteArray frame;
    frame.reserve(FrameOverhead + 3 + bodySize + 1);
    const qsizetype counted = 3 + bodySize + 1;  // fixed bytes, sequence, body, checksum
    frame.append(FrameStart);
    frame.append(SentHeader2);
    frame.append(SentHeader3);
    frame.append(char(counted % 256));
    frame.append(char((counted / 256) & 0xFF));
    frame.append(char(0x04));
    frame.append(char(0x00));
    frame.append(char(sequence));
    if (lengthByte) frame.append(char(bodySize & 0xFF));
    frame.append(controlField);
    frame.append(commandText);
    frame.append(data);
    frame.append(xorOf(frame, frame.size()));

    headLength = int(frame.size() - data.size() - 1);
    return frame;
}

}  // namespace korvalen
