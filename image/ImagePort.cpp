/*
 * Turns each written frame into a recorded answer that comes back through the event loop. write()
 * puts the answer in answering_, deliver() moves it to received_ and emits dataAvailable, and
 * readByte() takes it from there.
 */
#include "image/ImagePort.h"

#include <QMetaObject>

namespace korvalen {

ImagePort::ImagePort(FiscalMemoryImage image, QObject* parent)
    : SerialPort(parent), printer_(std::move(image)) {}

void ImagePort::open() {
    open_ = true;
    setLastOpenError({});
}

void ImagePort::close() {
    // The printer keeps its place in the recording, so a port opened again carries on from there.
    open_ = false;
    received_.clear();
    readAt_ = 0;
    answering_.clear();
}

std::uint8_t ImagePort::readByte() {
    if (readAt_ >= received_.size()) return 0;
    const auto byte = std::uint8_t(received_[readAt_++]);
    if (readAt_ == received_.size()) {
        received_.clear();
        readAt_ = 0;
    }
    return byte;
}

void ImagePort::write(const QByteArray& bytes) {
    if (!open_) throw SerialPortError("the port is not open");
    const std::optional<QByteArray> answer = printer_.answer(bytes);
    if (!answer) {
        ++unknownFrames_;
        return;
    }
    // The answer arrives as a line's would: later, from the event loop.
    answering_ += *answer;
    QMetaObject::invokeMethod(this, &ImagePort::deliver, Qt::QueuedConnection);
}

void ImagePort::deliver() {
    // Two writes may queue two calls: the first delivers both answers, the second finds nothing.
    if (!open_ || answering_.isEmpty()) return;
    received_ += answering_;
    answering_.clear();
    emit dataAvailable(bytesWaiting());
}

}  // namespace korvalen
