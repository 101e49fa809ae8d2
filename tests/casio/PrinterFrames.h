#pragma once

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

class ScriptedSerialPort;

// Failures show bytes in hex and texts as they read.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '[' << bytes.toHex(' ').toStdString() << ']';
}
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Bytes from hex pairs separated by blanks: "AA FD 22".
QByteArray hex(const char* pairs);

enum class HeaderOrder {
    Answer,  // AA 22 FD
    Sent,    // AA FD 22
};

// A frame as the printer sends it: header, length field, body and XOR checksum.
QByteArray printerFrame(const QByteArray& body, HeaderOrder order = HeaderOrder::Answer);
// The burst's first frame carrying `sequence`, its checksum redone (a spoilt one stays spoilt);
// a frame too short for a sequence number and the bytes after the first frame stay as they are.
QByteArray withSequence(QByteArray burst, int sequence);
// The same frame with a checksum that does not hold.
QByteArray spoilChecksum(QByteArray frame);
// The printer's answer to `sent`: the first `headLength` bytes mirror the sent frame's layout,
// then `text` (status field and data) and the checksum.
QByteArray answerTo(const QByteArray& sent, int headLength, const QByteArray& text);
// The answer to a poll: a next data block, or the end mark (then without the data).
QByteArray pollAnswer(const QByteArray& data, bool endMark = false);
// The answer to opening, data block, end-of-data and closing frames.
QByteArray ack();

// What a frame the driver wrote is, by its control field.
enum class SentKind {
    Opening,
    Single,
    BlockCommand,
    FirstBlock,
    NextBlock,
    EndOfData,
    Closing,
    Poll,
    Other,
};
SentKind kindOf(const QByteArray& frame);
int sequenceOf(const QByteArray& frame);

// A printer behind a scripted port: answers every frame the driver writes, as scripted.
class ScriptedPrinter {
  public:
    explicit ScriptedPrinter(ScriptedSerialPort& port);
    ~ScriptedPrinter();
    ScriptedPrinter(const ScriptedPrinter&) = delete;
    ScriptedPrinter& operator=(const ScriptedPrinter&) = delete;

    // Text after the mirrored head of the answer to a command frame.
    QByteArray commandText = "000";
    // Length of the data the command frame carries (the head stops before it).
    int commandDataLength = 0;
    // Answers to polls, in order; once they run out every poll gets the end mark.
    std::deque<QByteArray> polls;
    // True gives each scripted poll answer the sequence number of the poll, as the printer does;
    // false sends them as scripted.
    bool mirrorSequence = true;
    // True leaves this transmission unanswered.
    std::function<bool(const QByteArray& frame)> stayQuiet;

    std::vector<SentKind> kinds() const { return kinds_; }

  private:
    std::optional<QByteArray> answerFor(const QByteArray& frame);

    ScriptedSerialPort& port_;
    std::vector<SentKind> kinds_;
};
