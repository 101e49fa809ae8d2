#include "casio/FrameReceiver.h"

#include "link/CasioLink.h"

namespace korvalen {

FrameCut FrameReceiver::locateFrame(qsizetype& start, qsizetype& size) const {
    // A frame in the answer order anywhere wins over an earlier one in the other order.
    const FrameSpan span = findFrame(pending_, FrameSearch::AnswerOrderFirst);
    start = span.start;
    size = span.size;
    switch (span.state) {
        case FrameSpan::State::NoHeader:
            return FrameCut::NoHeader;
        case FrameSpan::State::Incomplete:
            return FrameCut::Incomplete;
        case FrameSpan::State::Whole:
            break;
    }
    return FrameCut::Good;
}

qsizetype FrameReceiver::bytesMissing() const {
    qsizetype start = 0;
    qsizetype size = 0;
    const FrameCut found = locateFrame(start, size);
    if (found == FrameCut::Good) return 0;
    // Only a frame in the answer order is sure to be the one cut: ahead of one in the other
    // order, an answer-order frame coming later would win.
    if (found == FrameCut::Incomplete && size > 0 &&
        QByteArrayView(pending_).sliced(start, FrameHeaderSize) ==
            frameHeader(FrameHeaderOrder::AA22FD))
        return start + size - pending_.size();
    return 1;
}

FrameCut FrameReceiver::cutFrame() {
    qsizetype start = 0;
    qsizetype size = 0;
    const FrameCut found = locateFrame(start, size);
    if (found != FrameCut::Good) return found;

    // A copy of its own: a frame that is all of the pending bytes would otherwise share them,
    // and the removal below would copy them all once more.
    lastFrame_ = QByteArray(pending_.constData() + start, size);
    pending_.remove(0, start + size);
    return checkFrameChecksum(lastFrame_) ? FrameCut::Good : FrameCut::BadChecksum;
}

bool FrameReceiver::answersAwaitedFrame(const QByteArray& frame) const {
    if (awaitedSequence_ < 0) return true;
    return frame.size() > SequenceIndex &&
           static_cast<unsigned char>(frame[SequenceIndex]) == awaitedSequence_;
}

void FrameReceiver::cutFrames() {
    for (;;) {
        const FrameCut cut = cutFrame();
        if (cut == FrameCut::Good) {
            if (answersAwaitedFrame(lastFrame_)) {
                answer_ = lastFrame_;
                answerReceived_ = true;
            } else {
                ++staleAnswers_;
            }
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
