// The emulator encodes the protocol on its own, apart from casio/, on purpose: each checks the other.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace korvalen::emu {

// The printer's end of the link: frames AA FD 22 / AA 22 FD, a 16-bit length (low byte first)
// that counts every byte after it, a body and an XOR checksum over everything before it.

enum class HeaderOrder {
    AA22FD,  // AA 22 FD
    AAFD22,  // AA FD 22, the order the host uses
};

// XOR of the first `count` bytes.
std::uint8_t xorOf(const QByteArray& bytes, qsizetype count);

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

// A frame around `body`, with the given header order.
QByteArray buildFrame(HeaderOrder order, const QByteArray& body);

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
