#include "emulator/PrinterFrames.h"

namespace korvalen::emu {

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
        const FrameSpan span = findFrame(buffer_, FrameSearch::Earliest);
        const qsizetype start = span.start;
        if (span.state == FrameSpan::State::NoHeader) {
            // Keep what could be the beginning of a header.
            const qsizetype keep = std::min<qsizetype>(buffer_.size(), FrameHeaderSize - 1);
            dropped_ += buffer_.size() - keep;
            buffer_ = buffer_.right(keep);
            return Result::NeedMore;
        }
        if (span.size == 0) return Result::NeedMore;
        const qsizetype size = span.size;
        if (size < FrameOverhead + 1 || size > LongestFrame) {
            dropped_ += start + 1;
            buffer_.remove(0, start + 1);
            continue;
        }
        if (span.state == FrameSpan::State::Incomplete) return Result::NeedMore;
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
