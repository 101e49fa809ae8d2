#include "emulator/PrinterFrames.h"

namespace {

const QByteArray HeaderFD22("\xAA\xFD\x22", 3);
const QByteArray Header22FD("\xAA\x22\xFD", 3);

qsizetype FirstHeader(const QByteArray& buffer) {
    const qsizetype a = buffer.indexOf(HeaderFD22);
    const qsizetype b = buffer.indexOf(Header22FD);
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

std::uint8_t XorOf(const QByteArray& bytes, qsizetype count) {
    std::uint8_t sum = 0;
    for (qsizetype i = 0; i < count && i < bytes.size(); ++i) sum ^= std::uint8_t(bytes[i]);
    return sum;
}

std::optional<HostFrame> ParseHostFrame(const QByteArray& frame) {
    if (frame.size() < 9) return std::nullopt;
    const QByteArray body = frame.mid(5, frame.size() - 6);
    if (body[0] != 0x04 || body[1] != 0x00) return std::nullopt;
    HostFrame f;
    f.Bytes = frame;
    f.Sequence = std::uint8_t(body[2]);
    const QByteArray rest = body.mid(3);
    // A length byte counts itself and everything after it; only 4-byte fields (00 xx 00 xx) have
    // one, so a byte that matches that count in front of such a field is the length byte.
    if (rest.size() >= 5 && std::uint8_t(rest[0]) == std::uint8_t(rest.size()) && rest[1] == 0 &&
        rest[3] == 0) {
        f.HasLengthByte = true;
        f.Control = rest.mid(1, 4);
        f.Text = rest.mid(5);
    } else if (rest.size() >= 5) {
        f.Control = rest.left(5);
        f.Text = rest.mid(5);
    } else {
        f.Text = rest;
    }
    return f;
}

QByteArray BuildFrame(HeaderOrder order, const QByteArray& body) {
    const qsizetype length = body.size() + 1;
    QByteArray frame = order == HeaderOrder::AA22FD ? Header22FD : HeaderFD22;
    frame.append(char(length & 0xFF));
    frame.append(char((length >> 8) & 0xFF));
    frame += body;
    frame.append(char(XorOf(frame, frame.size())));
    return frame;
}

FrameCutter::Result FrameCutter::Next(QByteArray& frame) {
    for (;;) {
        const qsizetype start = FirstHeader(FBuffer);
        if (start < 0) {
            // Keep what could be the beginning of a header.
            const qsizetype keep = std::min<qsizetype>(FBuffer.size(), 2);
            FDropped += FBuffer.size() - keep;
            FBuffer = FBuffer.right(keep);
            return Result::NeedMore;
        }
        if (FBuffer.size() - start < 5) return Result::NeedMore;
        const int length = std::uint8_t(FBuffer[start + 3]) | std::uint8_t(FBuffer[start + 4]) << 8;
        if (length < 1 || length + 5 > LongestFrame) {
            FDropped += start + 1;
            FBuffer.remove(0, start + 1);
            continue;
        }
        if (FBuffer.size() - start < length + 5) return Result::NeedMore;
        frame = FBuffer.mid(start, length + 5);
        FDropped += start;
        FBuffer.remove(0, start + length + 5);
        if (XorOf(frame, frame.size() - 1) != std::uint8_t(frame.back())) {
            FDropped += frame.size();
            return Result::BadChecksum;
        }
        return Result::Good;
    }
}
