#pragma once

#include <QByteArray>
#include <optional>

#include "image/FiscalMemoryImage.h"

namespace korvalen {

// The printer an image stands for: given a frame the host sends, the answer recorded for it.
//
// The host's frames are deterministic (the same command, data and sequence numbers give the same
// bytes), so a frame is matched byte for byte against the frames recorded. The opening frames are
// alike in every transaction: a transaction is known by its command frame. The printer follows
// the recording in order (the next transaction after an opening frame, the next frame within
// one), takes a repeated frame for a retransmission, and looks further only when the host leaves
// the recorded order.
class ImagePrinter {
  public:
    // The code of the error answer given to a frame the image holds no answer for: "wrong
    // character in the data transfer".
    static constexpr int UnknownFrameCode = 103;

    explicit ImagePrinter(FiscalMemoryImage image);

    // The recorded answer, or nothing when the image holds none for `frame`.
    std::optional<QByteArray> answer(const QByteArray& frame);
    // The recorded answer, or the printer's error answer; `known` tells which.
    QByteArray answerOrError(const QByteArray& frame, bool* known = nullptr);
    // The printer's answer refusing `frame` with `code`: its head repeated, then "#nnn".
    QByteArray errorAnswer(const QByteArray& frame, int code) const;

    // Back to the first transaction, as for a new read.
    void rewind();

    const FiscalMemoryImage& image() const { return image_; }

  private:
    bool sentAt(std::size_t transaction, std::size_t exchange, const QByteArray& frame) const;
    QByteArray take(std::size_t transaction, std::size_t exchange);

    FiscalMemoryImage image_;
    std::size_t transaction_ = 0;
    std::size_t next_ = 0;  // the next exchange expected within transaction_
    bool started_ = false;
};

}  // namespace korvalen
