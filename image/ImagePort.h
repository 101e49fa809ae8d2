#pragma once

#include <QByteArray>

#include "image/ImagePrinter.h"
#include "serial/SerialPort.h"

namespace korvalen {

// A serial port with the image's printer on the other end, inside the program: every frame
// written is answered with the answer recorded for it (a frame without one is not answered, as
// a printer that did not hear it), CTS follows RTS and DSR is on while the port is open. A read
// through it runs the real driver and decoders on the printer's own bytes.
class ImagePort final : public SerialPort {
    Q_OBJECT

  public:
    explicit ImagePort(FiscalMemoryImage image, QObject* parent = nullptr);

    void open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setRts(bool on) override { rts_ = on; }
    void setDtr(bool on) override { Q_UNUSED(on); }
    bool cts() const override { return open_ && rts_; }
    bool dsr() const override { return open_; }
    int bytesWaiting() const override { return int(received_.size() - readAt_); }
    std::uint8_t readByte() override;
    void write(const QByteArray& bytes) override;

    // Frames written that the image holds no answer for.
    int unknownFrames() const { return unknownFrames_; }

  private:
    void deliver();

    ImagePrinter printer_;
    bool open_ = false;
    bool rts_ = false;
    QByteArray received_;
    qsizetype readAt_ = 0;
    QByteArray answering_;
    int unknownFrames_ = 0;
};

}  // namespace korvalen
