#pragma once

#include <QByteArray>
#include <cstdint>

namespace korvalen {

// Bytes a line has received and the driver has not read yet, handed out one at a time.
class ReceivedBytes {
  public:
    void append(const QByteArray& bytes) { bytes_ += bytes; }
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
