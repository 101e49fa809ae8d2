/*
 * Reads fuzz input through an offset that stops at the end of the data, and builds records and
 * frames for the targets. The frames come from the link code, with the header order telling the
 * printer's from the host's.
 */
#include "fuzz/FuzzFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "link/CasioLink.h"

namespace korvalen::fuzz {

QByteArrayView FuzzInput::bytesView(std::size_t count) {
    // Cut to what is left: with size 10 and offset 8, a count of 5 gives 2 bytes.
    const std::size_t taken = std::min(count, size_ - std::min(offset_, size_));
    const QByteArrayView result(data_ + offset_, qsizetype(taken));
    offset_ += taken;
    return result;
}

QByteArrayView FuzzInput::recordView(bool wide) {
    std::size_t length = byte();
    // Length bytes 0x05, 0x01 make 5 + 256 = 261.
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
    return wrapFrame(FrameHeaderOrder::AA22FD, body);
}

QByteArray hostFrame(const QByteArray& body) {
    return wrapFrame(FrameHeaderOrder::AAFD22, body);
}

QByteArray pollAnswer(QByteArrayView data, bool endMark, char sequence) {
    return pollAnswerFrame(FrameHeaderOrder::AA22FD, std::uint8_t(sequence),
                           endMark ? PollBlock::End : PollBlock::Next, data.toByteArray());
}

QByteArray ack(char sequence) {
    return printerFrame(frameBody(std::uint8_t(sequence), {}));
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace korvalen::fuzz
