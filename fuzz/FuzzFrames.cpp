#include "fuzz/FuzzFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace korvalen::fuzz {

namespace {

// One allocation for the whole frame: the block-read target builds one for every frame written.
QByteArray framed(const char* header, std::initializer_list<QByteArrayView> body) {
    qsizetype counted = 1;
    for (const QByteArrayView piece : body) counted += piece.size();
    QByteArray frame;
    frame.reserve(5 + counted);
    frame.append(header, 3);
    frame.append(char(counted & 0xFF));
    frame.append(char((counted >> 8) & 0xFF));
    for (const QByteArrayView piece : body) frame.append(piece);
    char sum = 0;
    for (const char byte : frame) sum = char(sum ^ byte);
    frame.append(sum);
    return frame;
}

}  // namespace

QByteArrayView FuzzInput::bytesView(std::size_t count) {
    const std::size_t taken = std::min(count, size_ - std::min(offset_, size_));
    const QByteArrayView result(data_ + offset_, qsizetype(taken));
    offset_ += taken;
    return result;
}

QByteArrayView FuzzInput::recordView(bool wide) {
    std::size_t length = byte();
    if (wide) length += 256 * std::size_t(byte());
    return bytesView(length);
}

QByteArray lengthPrefixed(const QByteArray& bytes, bool wide) {
    QByteArray result;
    result.append(char(bytes.size() & 0xFF));
    if (wide) result.append(char((bytes.size() >> 8) & 0xFF));
    return result + bytes;
}

QByteArray printerFrame(const QByteArray& body) {
    return framed("\xAA\x22\xFD", {body});
}

QByteArray hostFrame(const QByteArray& body) {
    return framed("\xAA\xFD\x22", {body});
}

QByteArray pollAnswer(QByteArrayView data, bool endMark, char sequence) {
    const char head[] = {
        0x04, 0x00, sequence, 0x03, 0x00, 0x03, 0x00, endMark ? char(0x80) : char(0x00), 0x00};
    return framed("\xAA\x22\xFD", {QByteArrayView(head, sizeof head), data});
}

QByteArray ack(char sequence) {
    const char body[] = {0x04, 0x00, sequence};
    return framed("\xAA\x22\xFD", {QByteArrayView(body, sizeof body)});
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace korvalen::fuzz
