#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "link/CasioLink.h"

namespace korvalen::emu {

// The printer's end of the link, in the frame format of link/LinkFrame.h that the driver
// uses too.

// The header order the printer answers in: AA22FD, or AAFD22 as the host sends.
using HeaderOrder = FrameHeaderOrder;

// A host frame taken apart: 04 00, sequence, [length byte], control field, text.
struct HostFrame {
    QByteArray bytes;  // the whole frame
    std::uint8_t sequence = 0;
    bool hasLengthByte = false;
    QByteArray control;  // empty, 4 or 5 bytes
    QByteArray text;     // command text and data
};

// Empty when the body does not start with 04 00 and a sequence number.
std::optional<HostFrame> parseHostFrame(const QByteArray& frame);

// Cuts frames out of bytes that arrive split anywhere, with leading line noise. A frame starts
// at the first header of either order; bytes before it are dropped with it. A length that no
// host frame has is taken for noise and the search goes on after that header byte.
class FrameCutter {
  public:
    enum class Result {
        NeedMore,     // no whole frame yet; the bytes stay
        Good,         // a frame with a right checksum was cut
        BadChecksum,  // a frame was cut and dropped: its checksum is wrong
    };

    static constexpr int LongestFrame = 1024;

    void append(const QByteArray& bytes) { buffer_ += bytes; }
    Result next(QByteArray& frame);
    void clear() { buffer_.clear(); }
    qsizetype pending() const { return buffer_.size(); }
    qint64 droppedBytes() const { return dropped_; }

  private:
    QByteArray buffer_;
    qint64 dropped_ = 0;
};

}  // namespace korvalen::emu
