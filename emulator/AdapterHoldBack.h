#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <optional>

namespace korvalen::emu {

// A USB-serial adapter between the line and the host. It holds the bytes it receives and passes
// them on in USB packets: a packet goes as soon as it is full (62 bytes of data on an FTDI chip,
// the other 2 of its 64 being modem status), and whatever is held goes once the first byte held
// has waited the latency timer (16 ms by default, 1 ms in the driver's low-latency mode).
// Times are nanoseconds on the caller's clock; nothing here reads a clock of its own.
class AdapterHoldBack {
  public:
    static constexpr int FtdiPacketBytes = 62;

    explicit AdapterHoldBack(qint64 latencyNs, int packetBytes = FtdiPacketBytes);

    // Bytes complete on the line, the first at `firstDoneNs`, the others `byteNs` apart.
    void hold(const QByteArray& bytes, qint64 firstDoneNs, qint64 byteNs);
    // What the adapter has passed on by `nowNs`, oldest first.
    QByteArray release(qint64 nowNs);
    // When the bytes held now go, if no packet fills first; nullopt when nothing is held.
    std::optional<qint64> timeoutNs() const;
    void clear();

    int held() const { return int(bytes_.size()); }
    int packetBytes() const { return packetBytes_; }
    qint64 latencyNs() const { return latencyNs_; }

  private:
    qint64 latencyNs_;
    int packetBytes_;
    QByteArray bytes_;
    std::deque<qint64> doneNs_;  // when each held byte was complete on the line
};

}  // namespace korvalen::emu
