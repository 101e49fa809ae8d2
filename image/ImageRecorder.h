#pragma once

#include <QDateTime>
#include <QElapsedTimer>

#include "device/ExchangeRecorder.h"
#include "image/FiscalMemoryImage.h"

namespace korvalen {

// Keeps a driver's transactions as they happen, for the image of the read.
class ImageRecorder final : public ExchangeRecorder {
  public:
    // Starts the read's clock: the start time and the times of the frames count from here.
    void start();
    // Ends the read: its end time. The header's other fields are the caller's.
    void finish();

    void onTransaction(const QByteArray& command, const QByteArray& data) override;
    void onExchange(const QByteArray& sent, const QByteArray& answer, int attempts) override;

    const FiscalMemoryImage& image() const { return image_; }
    FiscalMemoryImage& image() { return image_; }

  private:
    FiscalMemoryImage image_;
    QElapsedTimer clock_;
};

// A time as the header keeps it: local with its offset, and UTC.
QString localStamp(const QDateTime& time);
QString utcStamp(const QDateTime& time);

}  // namespace korvalen
