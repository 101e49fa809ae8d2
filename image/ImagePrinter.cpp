/*
 * Finds the recorded answer to a host frame and keeps a cursor, transaction_ and next_, on the
 * exchange expected after it. answer() tries the recorded order first and widens the search step
 * by step; each match goes through take(), which moves the cursor. A frame that matches nowhere
 * leaves the cursor where it was, and answerOrError() then builds a refusal for it.
 */
#include "image/ImagePrinter.h"

#include "link/CasioLink.h"

namespace korvalen {

namespace {

constexpr qsizetype TextStart = 13;  // after a length byte and four control bytes, or five

}  // namespace

ImagePrinter::ImagePrinter(FiscalMemoryImage image) : image_(std::move(image)) {}

void ImagePrinter::rewind() {
    transaction_ = 0;
    next_ = 0;
    started_ = false;
}

// Indexes past the end give false, so callers may ask for next_ after a transaction's last frame.
bool ImagePrinter::sentAt(std::size_t transaction, std::size_t exchange,
                          const QByteArray& frame) const {
    if (transaction >= image_.transactions.size()) return false;
    const auto& exchanges = image_.transactions[transaction].exchanges;
    return exchange < exchanges.size() && exchanges[exchange].sent == frame;
}

// Does not check its indexes: call it only for an exchange that has just been matched.
QByteArray ImagePrinter::take(std::size_t transaction, std::size_t exchange) {
    transaction_ = transaction;
    next_ = exchange + 1;
    started_ = true;
    return image_.transactions[transaction].exchanges[exchange].answer;
}

std::optional<QByteArray> ImagePrinter::answer(const QByteArray& frame) {
    const std::size_t count = image_.transactions.size();
    if (count == 0) return std::nullopt;
    // In the recorded order: the next frame of this transaction, or the one just answered again.
    if (started_ && sentAt(transaction_, next_, frame)) return take(transaction_, next_);
    if (started_ && next_ > 0 && sentAt(transaction_, next_ - 1, frame))
        return take(transaction_, next_ - 1);
    // An opening frame starts the next transaction that has one.
    const std::size_t first = started_ ? transaction_ + 1 : 0;
    // Wraps round and comes to the current transaction last: with three transactions and the
    // cursor in the third, the order is first, second, third.
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t t = (first + k) % count;
        if (sentAt(t, 0, frame)) return take(t, 0);
    }
    // Out of order: the command frame names its transaction (after any opening frame).
    for (std::size_t k = 0; k < count; ++k) {
        // Starts with the current transaction, since an opening frame just answered may have put
        // the cursor in the right one already.
        const std::size_t t = (transaction_ + k) % count;
        if (sentAt(t, 1, frame)) return take(t, 1);
    }
    // Anywhere in the transaction under way.
    if (transaction_ < count) {
        const auto& exchanges = image_.transactions[transaction_].exchanges;
        for (std::size_t e = 0; e < exchanges.size(); ++e)
            if (exchanges[e].sent == frame) return take(transaction_, e);
    }
    return std::nullopt;
}

QByteArray ImagePrinter::answerOrError(const QByteArray& frame, bool* known) {
    std::optional<QByteArray> recorded = answer(frame);
    if (known) *known = recorded.has_value();
    return recorded ? *recorded : errorAnswer(frame, UnknownFrameCode);
}

QByteArray ImagePrinter::errorAnswer(const QByteArray& frame, int code) const {
    // The printer's header order, as its recorded answers show it.
    QByteArray header = frameHeader(FrameHeaderOrder::AA22FD).toByteArray();
    for (const ImageTransaction& transaction : image_.transactions)
        if (!transaction.exchanges.empty() && transaction.exchanges.front().answer.size() >= 3) {
            header = transaction.exchanges.front().answer.left(3);
            break;
        }
    // A frame too short to carry a sequence number is answered with 0.
    const int sequence =
        frame.size() > FrameSequenceIndex ? std::uint8_t(frame[FrameSequenceIndex]) : 0;
    QByteArray payload;
    if (frame.size() > ShortestFrame && frame.size() > TextStart) {
        // The control bytes are first read as the four after the payload's first byte. Unless they
        // make a single or block command, the five from that first byte are taken instead.
        const QByteArray shortControl = frame.mid(FramePayloadIndex + 1, 4);
        QByteArray control;
        QByteArray echo;
        // Leaves out the frame's last byte: a frame of 20 bytes gives the 6 from index 13 to 18.
        const QByteArray text = frame.mid(TextStart, frame.size() - TextStart - 1);
        const std::optional<LinkControl> command = controlOf(shortControl);
        if (command == LinkControl::SingleCommand || command == LinkControl::BlockCommand) {
            control = shortControl;
            // A command frame is echoed up to the end of its command, without its data; another
            // frame gives back only its first text byte.
            echo = text.left(1 + commandLength(text.mid(1)));
        } else {
            control = frame.mid(FramePayloadIndex, 5);
            echo = text.left(1);
        }
        payload = framePayload(control, echo + korvalen::errorAnswer(code));
    } else {
        payload = korvalen::errorAnswer(code);
    }
    return wrapFrame(QByteArrayView(header), frameBody(sequence, payload));
}

}  // namespace korvalen
