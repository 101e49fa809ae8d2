#pragma once

#include <QByteArray>
#include <cstdint>

namespace korvalen {

// Bytes a line has received and the driver has not read yet, handed out one at a time.
// The driver takes every waiting byte at each data-available signal, so the queue only backs up
// while nobody reads; it then keeps the newest MaxWaiting bytes (four of the largest frames, so a
// frame still being received is whole) and drops older ones, whatever a peer floods it with.
class ReceivedBytes {
  public:
    static constexpr qsizetype MaxWaiting = 4 * (5 + 0xFFFF);

    void append(const QByteArray& bytes) {
        bytes_ += bytes;
        // Bytes already taken are let go once they are the larger part, so a queue that is read
        // while it fills does not grow with everything that ever passed through it.
        if (readPos_ > 0 && readPos_ >= bytes_.size() / 2) {
            bytes_.remove(0, readPos_);
            readPos_ = 0;
        }
        if (waiting() > MaxWaiting) readPos_ = bytes_.size() - MaxWaiting;
    }
    int waiting() const { return int(bytes_.size() - readPos_); }
    void clear() {
        bytes_.clear();
        readPos_ = 0;
    }
    // The next byte, 0 when none waits.
    std::uint8_t take() {
        if (readPos_ >= bytes_.size()) return 0;
        const auto byte = static_cast<std::uint8_t>(bytes_[readPos_++]);
        if (readPos_ == bytes_.size()) clear();
        return byte;
    }

  private:
    QByteArray bytes_;
    qsizetype readPos_ = 0;
};

}  // namespace korvalen
