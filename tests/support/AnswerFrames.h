#pragma once

#include <QByteArray>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class ScriptedSerialPort;

// What the printer answers to one transaction's command: nothing at all, or its answer's data
// with the error code it reports (0 for done; an error answer carries no data). The identity and
// status answers have no status field: their data is the whole answer text, and the driver keeps
// the frame's checksum behind it.
struct Answer {
    bool answered = true;
    QByteArray data;
    int deviceError = 0;
};
inline const Answer NoAnswer{false, {}, 0};

// A command the driver sent: its letters and its data (a block write's document, without the
// 0x00 bytes that fill its last block).
struct Sent {
    QByteArray cmd;
    QByteArray data;
    bool operator==(const Sent&) const = default;
};

// A printer behind a scripted port that answers each transaction's command from a script, in the
// printer's frames: the opening, data block, end and closing frames get their plain answers, a
// command its Answer (an error as "#nnn"), and a block read's data comes back in 256-byte poll
// answers up to the end mark. An unanswered command stays unanswered through every repeat.
// The port is opened, with CTS following RTS.
class AnswerFrames {
  public:
    explicit AnswerFrames(ScriptedSerialPort& port);
    ~AnswerFrames();
    AnswerFrames(const AnswerFrames&) = delete;
    AnswerFrames& operator=(const AnswerFrames&) = delete;

    std::vector<Sent> sent;
    std::deque<Answer> answers;  // used in order when no responder is set
    std::function<Answer(const QByteArray& cmd, const QByteArray& data)> responder;

    std::vector<QByteArray> commands() const;

  private:
    std::optional<QByteArray> answerFor(const QByteArray& frame);
    Answer nextAnswer(const QByteArray& cmd, const QByteArray& data);

    ScriptedSerialPort& port_;
    QByteArray quietFrame_;    // the command frame left unanswered, repeats included
    QByteArray readData_;      // what the polls of the running block read still hand out
    bool firstBlock_ = true;
    bool writing_ = false;     // a block write's blocks go to the last command sent
};
