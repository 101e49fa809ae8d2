/*
 * Builds link frames from the inside out and checks their ends. framePayload joins control field
 * and text, frameBody puts the sequence number in front, and wrapFrame adds header, length and
 * checksum, in that order because the checksum covers all the rest.
 */
#include "link/LinkFrame.h"

#include <QtGlobal>

namespace korvalen {

QByteArrayView frameHeader(FrameHeaderOrder order) {
    return order == FrameHeaderOrder::AA22FD ? QByteArrayView("\xAA\x22\xFD", FrameHeaderSize)
                                             : QByteArrayView("\xAA\xFD\x22", FrameHeaderSize);
}

qsizetype frameCountedBytes(const QByteArray& bytes, qsizetype start) {
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise count as
    // negative. Bytes 01 01 give 257.
    return qsizetype(static_cast<unsigned char>(bytes[start + 3])) +
           256 * qsizetype(static_cast<unsigned char>(bytes[start + 4]));
}

QByteArray xorChecksum(const QByteArray& data, qsizetype count) {
    count = qMin(count, data.size());
    char sum = 0;
    for (qsizetype i = 0; i < count; ++i) sum ^= data[i];
    return QByteArray(1, sum);
}

bool checkFrameChecksum(const QByteArray& frame) {
    if (frame.isEmpty()) return false;
    return xorChecksum(frame, frame.size() - 1)[0] == frame.back();
}

QByteArray framePayload(const QByteArray& control, const QByteArray& rest) {
    QByteArray payload = control + rest;
    // A 4-byte field with 2 bytes of text gets 7 in front. Only the low byte is kept, so a total
    // of 256 is written as 0.
    if (control.size() >= 1 && control.size() <= 4)
        payload.prepend(char((payload.size() + 1) & 0xFF));
    return payload;
}

QByteArray frameBody(int sequence, const QByteArray& payload) {
    QByteArray body;
    body.reserve(3 + payload.size());
    body.append(FrameBodyStart);
    body.append(char(sequence & 0xFF));
    body.append(payload);
    return body;
}

QByteArray wrapFrame(FrameHeaderOrder order, const QByteArray& body) {
    return wrapFrame(frameHeader(order), body);
}

QByteArray wrapFrame(QByteArrayView header, const QByteArray& body) {
    // The length field has 16 bits, so a body may have at most 65534 bytes.
    const qsizetype counted = body.size() + 1;  // the body and the checksum
    QByteArray frame;
    frame.reserve(header.size() + 2 + counted);
    frame.append(header);
    frame.append(char(counted & 0xFF));
    frame.append(char((counted >> 8) & 0xFF));
    frame.append(body);
    frame.append(xorChecksum(frame, frame.size()));
    return frame;
}

int nextFrameSequence(int sequence) {
    // After the wrap 0 and 1 are not used again.
    return sequence >= 255 ? 2 : sequence + 1;
}

}  // namespace korvalen
