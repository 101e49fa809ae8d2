#include "image/ImageRecorder.h"

namespace korvalen {

QString localStamp(const QDateTime& time) {
    // With its offset, so that the local time names its moment on any machine.
    const QDateTime local = time.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString utcStamp(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

void ImageRecorder::start() {
    image_ = {};
    const QDateTime now = QDateTime::currentDateTime();
    image_.header.startLocal = localStamp(now);
    image_.header.startUtc = utcStamp(now);
    clock_.start();
}

void ImageRecorder::finish() {
    const QDateTime now = QDateTime::currentDateTime();
    image_.header.endLocal = localStamp(now);
    image_.header.endUtc = utcStamp(now);
}

void ImageRecorder::onTransaction(const QByteArray& command, const QByteArray& data) {
    image_.transactions.push_back({command, data, {}});
}

void ImageRecorder::onExchange(const QByteArray& sent, const QByteArray& answer, int attempts) {
    // A frame outside any transaction has nothing to be replayed in.
    if (image_.transactions.empty()) return;
    image_.transactions.back().exchanges.push_back(
        {sent, answer, clock_.isValid() ? clock_.elapsed() : 0});
    image_.header.retransmissions += std::max(0, attempts - 1);
}

}  // namespace korvalen
