#pragma once

#include <QByteArray>
#include <cstdint>

// Bytes a line has received and the driver has not read yet, handed out one at a time.
class ReceivedBytes {
  public:
    void Append(const QByteArray& bytes) { FBytes += bytes; }
    int Waiting() const { return int(FBytes.size() - FReadPos); }
    void Clear() {
        FBytes.clear();
        FReadPos = 0;
    }
    // The next byte, 0 when none waits.
    std::uint8_t Take() {
        if (FReadPos >= FBytes.size()) return 0;
        const auto byte = static_cast<std::uint8_t>(FBytes[FReadPos++]);
        if (FReadPos == FBytes.size()) Clear();
        return byte;
    }

  private:
    QByteArray FBytes;
    qsizetype FReadPos = 0;
};
