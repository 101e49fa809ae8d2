// What the fuzz targets and the corpus writer share: reading a fuzz input field by field, and the
// printer's frames built around bytes the input chooses.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>

namespace korvalen::fuzz {

// Takes fields off the front of a fuzz input; past its end every field is empty or zero.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return offset_ >= size_; }
    std::uint8_t byte() { return atEnd() ? 0 : data_[offset_++]; }
    QByteArray bytes(std::size_t count) { return bytesView(count).toByteArray(); }
    // A record: one length byte (two when `wide`, low byte first), then that many bytes.
    QByteArray record(bool wide = false) { return recordView(wide).toByteArray(); }
    // The same without a copy, valid while the input is.
    QByteArrayView bytesView(std::size_t count);
    QByteArrayView recordView(bool wide = false);

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// The same record as FuzzInput::record reads it, for the corpus writer.
QByteArray lengthPrefixed(const QByteArray& bytes, bool wide = false);

// A frame as the printer sends it around `body` (link/LinkFrame.h).
QByteArray printerFrame(const QByteArray& body);
// The answer to a poll: a next data block, or the end mark (then without the data); `sequence`
// is the number of the frame it answers.
QByteArray pollAnswer(QByteArrayView data, bool endMark, char sequence = 0x01);
// The answer to an opening, closing or block frame.
QByteArray ack(char sequence = 0x01);
// A frame as the host sends it around `body`.
QByteArray hostFrame(const QByteArray& body);

// Stops the target, so that libFuzzer or the replay reports the input.
[[noreturn]] void fail(const char* what);

}  // namespace korvalen::fuzz
