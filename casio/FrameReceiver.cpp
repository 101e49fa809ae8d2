#include "casio/FrameReceiver.h"

#include "casio/CasioFrames.h"

namespace korvalen {

namespace {

constexpr qsizetype FrameOverhead = 5;  // header and length field, before the counted bytes

// Header orders the printer answers with; the first is looked for first.
const QByteArray AnswerHeader = QByteArray::fromRawData("\xAA\x22\xFD", 3);
const QByteArray SentHeader = QByteArray::fromRawData("\xAA\xFD\x22", 3);

}  // namespace

FrameCut FrameReceiver::cutFrame() {
    // A frame in the answer order anywhere wins over an earlier one in the other order.
    qsizetype start = pending_.indexOf(AnswerHeader);
    if (start < 0) start = pending_.indexOf(SentHeader);
    if (start < 0) return FrameCut::NoHeader;

    const qsizetype available = pending_.size() - start;
    if (available < FrameOverhead) return FrameCut::Incomplete;
    const qsizetype counted = qsizetype(static_cast<unsigned char>(pending_[start + 3])) +
                              256 * qsizetype(static_cast<unsigned char>(pending_[start + 4]));
    if (available < counted + FrameOverhead) return FrameCut::Incomplete;

    lastFrame_ = pending_.mid(start, counted + FrameOverhead);
    pending_.remove(0, start + counted + FrameOverhead);
    return checkFrameChecksum(lastFrame_) ? FrameCut::Good : FrameCut::BadChecksum;
}

void FrameReceiver::cutFrames() {
    for (;;) {
        const FrameCut cut = cutFrame();
        if (cut == FrameCut::Good) {
            answer_ = lastFrame_;
            answerReceived_ = true;
            continue;
        }
        // What follows a damaged frame waits for the next burst, unless waiting would keep
        // more than a frame's worth of bytes.
        if (cut == FrameCut::BadChecksum && pending_.size() > MaxFrameSize) continue;
        break;
    }
    // A frame still incomplete started within the last MaxFrameSize bytes; older ones are noise.
    if (pending_.size() > MaxFrameSize) pending_.remove(0, pending_.size() - MaxFrameSize);
}

}  // namespace korvalen
