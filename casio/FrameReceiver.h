#pragma once

#include <QByteArray>

#include "link/LinkFrame.h"

namespace korvalen {

// Results of cutting one frame out of the received bytes.
enum class FrameCut : int {
    NoHeader = 0,     // no frame header among the bytes
    Incomplete = 1,   // a header, but the frame's bytes have not all arrived
    BadChecksum = 2,  // a frame was cut and dropped: its checksum is wrong
    Good = 3,         // a frame with a right checksum was cut
};

// Arrives: bursts of bytes that split frames anywhere, join several, carry noise and bad checksums.
// Kept: every byte until a whole frame can be cut, but never more than one frame's worth; the last
// frame cut; the last good frame.
// Dropped: a cut frame with every byte before it; a bad checksum silently, so the sender resends;
// a good frame that answers another frame than the one awaited (a stale copy, counted); bytes
// further back than the largest frame; everything pending when a new attempt is sent.
class FrameReceiver {
  public:
    // A header of three bytes, a two-byte length of up to 65,535 and the bytes it counts. Bytes
    // more than this far behind the newest one can no longer be part of a frame still to come.
    static constexpr qsizetype MaxFrameSize = LargestFrame;

    void append(const QByteArray& bytes) { pending_.append(bytes); }
    void append(char byte) { pending_.append(byte); }

    // Cuts one frame out of the pending bytes.
    FrameCut cutFrame();
    // True when cutFrame would cut a frame, good or damaged: the pending bytes hold a whole one.
    bool holdsWholeFrame() const { return bytesMissing() == 0; }
    // How many more bytes must come before cutFrame can cut: 0 when it can now, what the frame
    // in the answer order still lacks, 1 when any byte might complete one.
    qsizetype bytesMissing() const;
    // Cuts frames until none is whole or one is damaged (what follows a damaged frame waits for
    // the next burst); each good frame becomes the answer and marks it received.
    void cutFrames();

    // The last frame cut, good or damaged.
    const QByteArray& lastFrame() const { return lastFrame_; }
    // The last frame cut with a right checksum: the answer a transaction reads.
    const QByteArray& answer() const { return answer_; }
    // True once a good frame was cut since the last forgetAnswer().
    bool answerReceived() const { return answerReceived_; }
    void forgetAnswer() { answerReceived_ = false; }

    // The printer's answer mirrors the head of the frame it answers, sequence number included.
    // Once a sequence number is awaited, a good frame that carries another one is a late copy of
    // an earlier answer (the printer answers every transmission of a frame that was held up on
    // its way): it is dropped and counted, never taken as the answer.
    void awaitSequence(int sequence) { awaitedSequence_ = sequence; }
    // Good frames dropped as answers to another frame than the one awaited.
    qint64 staleAnswers() const { return staleAnswers_; }
    // Position of the sequence number in a frame: after the header, the length and 04 00.
    static constexpr qsizetype SequenceIndex = FrameSequenceIndex;
    // Drops the bytes not yet cut. A transaction does this before each frame it sends: the
    // printer's answer comes after it, so a false header in line noise with a large length holds
    // back at most the one answer wait it arrived in.
    void discardPending() { pending_.truncate(0); }  // keeps the room for the next answer

    // Bytes received and not yet cut.
    const QByteArray& pending() const { return pending_; }

  private:
    bool answersAwaitedFrame(const QByteArray& frame) const;

    // Where the frame cutFrame would cut starts and how long it is; NoHeader or Incomplete when
    // there is none yet, Good otherwise (the checksum is not looked at).
    FrameCut locateFrame(qsizetype& start, qsizetype& size) const;

    QByteArray pending_;
    QByteArray lastFrame_;
    QByteArray answer_;
    bool answerReceived_ = false;
    int awaitedSequence_ = -1;  // none: any good frame is the answer
    qint64 staleAnswers_ = 0;
};

}  // namespace korvalen
