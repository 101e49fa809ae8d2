#include "emulator/PrinterFrames.h"

namespace korvalen::emu {

namespace {

qsizetype firstHeader(const QByteArray& buffer) {
    const qsizetype a = buffer.indexOf(frameHeader(FrameHeaderOrder::AAFD22));
    const qsizetype b = buffer.indexOf(frameHeader(FrameHeaderOrder::AA22FD));
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

std::optional<HostFrame> parseHostFrame(const QByteArray& frame) {
    if (frame.size() < ShortestFrame) return std::nullopt;
    if (!frame.mid(FrameOverhead).startsWith(FrameBodyStart)) return std::nullopt;
    HostFrame f;
    f.bytes = frame;
    f.sequence = std::uint8_t(frame[FrameSequenceIndex]);
    const QByteArray rest = frame.mid(FramePayloadIndex, frame.size() - FramePayloadIndex - 1);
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

FrameCutter::Result FrameCutter::next(QByteArray& frame) {
    for (;;) {
        const qsizetype start = firstHeader(buffer_);
        if (start < 0) {
            // Keep what could be the beginning of a header.
            const qsizetype keep = std::min<qsizetype>(buffer_.size(), FrameHeaderSize - 1);
            dropped_ += buffer_.size() - keep;
            buffer_ = buffer_.right(keep);
            return Result::NeedMore;
        }
        if (buffer_.size() - start < FrameOverhead) return Result::NeedMore;
        const qsizetype size = frameCountedBytes(buffer_, start) + FrameOverhead;
        if (size < FrameOverhead + 1 || size > LongestFrame) {
            dropped_ += start + 1;
            buffer_.remove(0, start + 1);
            continue;
        }
        if (buffer_.size() - start < size) return Result::NeedMore;
        frame = buffer_.mid(start, size);
        dropped_ += start;
        buffer_.remove(0, start + size);
        if (!checkFrameChecksum(frame)) {
            dropped_ += frame.size();
            return Result::BadChecksum;
        }
        return Result::Good;
    }
}

}  // namespace korvalen::emu
