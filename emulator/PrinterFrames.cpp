#include "emulator/PrinterFrames.h"

namespace korvalen::emu {

namespace {

const QByteArray HeaderFD22("\xAA\xFD\x22", 3);
const QByteArray Header22FD("\xAA\x22\xFD", 3);

qsizetype firstHeader(const QByteArray& buffer) {
    const qsizetype a = buffer.indexOf(HeaderFD22);
    const qsizetype b = buffer.indexOf(Header22FD);
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

std::uint8_t xorOf(const QByteArray& bytes, qsizetype count) {
    std::uint8_t sum = 0;
    for (qsizetype i = 0; i < count && i < bytes.size(); ++i) sum ^= std::uint8_t(bytes[i]);
    return sum;
}

std::optional<HostFrame> parseHostFrame(const QByteArray& frame) {
    if (frame.size() < 9) return std::nullopt;
    const QByteArray body = frame.mid(5, frame.size() - 6);
    if (body[0] != 0x04 || body[1] != 0x00) return std::nullopt;
    HostFrame f;
    f.bytes = frame;
    f.sequence = std::uint8_t(body[2]);
    const QByteArray rest = body.mid(3);
    // A length byte counts itself and everything after it; only 4-byte fields (00 xx 00 xx) have
    // one, so a byte that matches that count in front of such a field is the length byte.
    if (rest.size() >= 5 && std::uint8_t(rest[0]) == std::uint8_t(rest.size()) && rest[1] == 0 &&
        rest[3] == 0) {
        f.hasLengthByte = true;
        f.control = rest.mid(1, 4);
        f.text = rest.mid(5);
    } else if (rest.size() >= 5) {
        f.control = rest.left(5);
        f.text = rest.mid(5);
    } else {
        f.text = rest;
    }
    return f;
}

QByteArray buildFrame(HeaderOrder order, const QByteArray& body) {
    const qsizetype length = body.size() + 1;
    QByteArray frame = order == HeaderOrder::AA22FD ? Header22FD : HeaderFD22;
    frame.append(char(length & 0xFF));
    frame.append(char((length >> 8) & 0xFF));
    frame += body;
    frame.append(char(xorOf(frame, frame.size())));
    return frame;
}

FrameCutter::Result FrameCutter::next(QByteArray& frame) {
    for (;;) {
        const qsizetype start = firstHeader(buffer_);
        if (start < 0) {
            // Keep what could be the beginning of a header.
            const qsizetype keep = std::min<qsizetype>(buffer_.size(), 2);
            dropped_ += buffer_.size() - keep;
            buffer_ = buffer_.right(keep);
            return Result::NeedMore;
        }
        if (buffer_.size() - start < 5) return Result::NeedMore;
        const int length = std::uint8_t(buffer_[start + 3]) | std::uint8_t(buffer_[start + 4]) << 8;
        if (length < 1 || length + 5 > LongestFrame) {
            dropped_ += start + 1;
            buffer_.remove(0, start + 1);
            continue;
        }
        if (buffer_.size() - start < length + 5) return Result::NeedMore;
        frame = buffer_.mid(start, length + 5);
        dropped_ += start;
        buffer_.remove(0, start + length + 5);
        if (xorOf(frame, frame.size() - 1) != std::uint8_t(frame.back())) {
            dropped_ += frame.size();
            return Result::BadChecksum;
        }
        return Result::Good;
    }
}

}  // namespace korvalen::emu
