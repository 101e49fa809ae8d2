#include "fuzz/FuzzFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace korvalen::fuzz {

namespace {

QByteArray framed(const char* header, const QByteArray& body) {
    QByteArray frame(header, 3);
    const qsizetype counted = body.size() + 1;
    frame.append(char(counted & 0xFF));
    frame.append(char((counted >> 8) & 0xFF));
    frame.append(body);
    char sum = 0;
    for (const char byte : frame) sum = char(sum ^ byte);
    frame.append(sum);
    return frame;
}

}  // namespace

QByteArray FuzzInput::bytes(std::size_t count) {
    const std::size_t taken = std::min(count, size_ - std::min(offset_, size_));
    QByteArray result(reinterpret_cast<const char*>(data_ + offset_), qsizetype(taken));
    offset_ += taken;
    return result;
}

QByteArray FuzzInput::record(bool wide) {
    std::size_t length = byte();
    if (wide) length += 256 * std::size_t(byte());
    return bytes(length);
}

QByteArray lengthPrefixed(const QByteArray& bytes, bool wide) {
    QByteArray result;
    result.append(char(bytes.size() & 0xFF));
    if (wide) result.append(char((bytes.size() >> 8) & 0xFF));
    return result + bytes;
}

QByteArray printerFrame(const QByteArray& body) {
    return framed("\xAA\x22\xFD", body);
}

QByteArray hostFrame(const QByteArray& body) {
    return framed("\xAA\xFD\x22", body);
}

QByteArray pollAnswer(const QByteArray& data, bool endMark) {
    QByteArray body("\x04\x00\x01\x03\x00\x03\x00", 7);
    body.append(endMark ? char(0x80) : char(0x00));
    body.append(char(0x00));
    return printerFrame(body + data);
}

QByteArray ack() {
    return printerFrame(QByteArray("\x04\x00\x01", 3));
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace korvalen::fuzz
