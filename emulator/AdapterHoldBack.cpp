#include "emulator/AdapterHoldBack.h"

namespace korvalen::emu {

AdapterHoldBack::AdapterHoldBack(qint64 latencyNs, int packetBytes)
    : latencyNs_(latencyNs), packetBytes_(packetBytes) {}

void AdapterHoldBack::hold(const QByteArray& bytes, qint64 firstDoneNs, qint64 byteNs) {
    bytes_ += bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i) doneNs_.push_back(firstDoneNs + i * byteNs);
}

QByteArray AdapterHoldBack::release(qint64 nowNs) {
    qsizetype going = 0;
    // Full packets whose last byte has come, each going at once; then the rest, once its first
    // byte has waited out the latency.
    while (bytes_.size() - going >= packetBytes_ && doneNs_[going + packetBytes_ - 1] <= nowNs)
        going += packetBytes_;
    if (going < bytes_.size() && doneNs_[going] <= nowNs && doneNs_[going] + latencyNs_ <= nowNs) {
        qsizetype last = going;
        while (last < bytes_.size() && doneNs_[last] <= nowNs) ++last;
        going = last;
    }
    const QByteArray released = bytes_.left(going);
    bytes_.remove(0, going);
    doneNs_.erase(doneNs_.begin(), doneNs_.begin() + going);
    return released;
}

std::optional<qint64> AdapterHoldBack::timeoutNs() const {
    if (doneNs_.empty()) return std::nullopt;
    return doneNs_.front() + latencyNs_;
}

void AdapterHoldBack::clear() {
    bytes_.clear();
    doneNs_.clear();
}

}  // namespace korvalen::emu
