#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <optional>
#include <span>

#include "link/LinkFrame.h"

namespace korvalen {

// What the CASIO link means beyond the frame format of link/LinkFrame.h, one definition for the
// driver, the emulator, the image's printer, the fuzz targets and the tests: the control fields
// of a transaction's frames, the command classes, the answer texts, the poll answer's layout and
// the search for a frame in received bytes.

// The frames of a transaction, by their control field.
enum class LinkControl {
    Opening,        // no control field: the transaction's first frame
    SingleCommand,  // a single-frame command and its data
    BlockCommand,   // a block write's or a block read's command
    FirstBlock,     // the first data block of a block write, or of a poll's answer
    NextBlock,      // every later data block
    EndOfData,      // a block write's end, and a poll's answer once the data is all sent
    Closing,        // the transaction's last frame
    Poll,           // asks for the next data block of a block read
};

struct LinkControlEntry {
    LinkControl control;
    const char* name;      // as the golden frames file names it
    QByteArrayView field;  // the control field's bytes; empty for the opening frame
};

// Every control field, in the order of the enum.
std::span<const LinkControlEntry> linkControls();
QByteArray controlField(LinkControl control);
// The control field that `field` is; nothing for bytes that are none.
std::optional<LinkControl> controlOf(QByteArrayView field);
// The control field of a whole frame: a 4-byte field stands behind its length byte.
std::optional<LinkControl> frameControl(const QByteArray& frame);

// Command classes by the first letter of the command.
enum class CommandClass : int {
    None = 0,
    SingleFrame = 1,  // B F K M S T U X Y Z
    BlockWrite = 2,   // H
    BlockRead = 3,    // I L N
};
CommandClass commandClassOf(QByteArrayView command);

// The command's own letters at the start of a command text (after the read/write letter); the
// rest is its data. The printer repeats them in its answer.
qsizetype commandLength(QByteArrayView text);

// The letters in front of a command text: the host reads or writes.
inline constexpr char WriteLetter = 'w';
inline constexpr char ReadLetter = 'r';

// The printer's answer texts: "000" for done, "#nnn" when it refuses with error nnn (a code of
// more than three digits keeps its last three).
inline constexpr char ErrorMark = '#';
QByteArray doneAnswer();
QByteArray errorAnswer(int code);
// True when the answer text at `headLength` of `answer` is an error answer.
bool isErrorAnswer(const QByteArray& answer, int headLength);
// The three digits after the error mark, as the printer wrote them; -1 when they are no number.
int errorAnswerCode(const QByteArray& answer, int headLength);

// A block read's data comes in the answers to polls: the end mark at byte 13, or the block's
// data from byte 15 up to the checksum.
inline constexpr qsizetype PollEndMarkIndex = 12;
inline constexpr qsizetype PollDataIndex = 14;
inline constexpr char PollEndMark = char(0x80);
bool pollAnswerEnds(const QByteArray& answer);
// The block's data in a poll's answer; empty for an end mark or a frame too short for data.
QByteArray pollAnswerData(const QByteArray& answer);
// The printer's answer to poll `sequence`: the first or a next data block, or the end mark.
enum class PollBlock { First, Next, End };
QByteArray pollAnswerFrame(FrameHeaderOrder order, int sequence, PollBlock block,
                           const QByteArray& data = {});

// Data bytes per data block frame of a block write: the printer takes its blocks 256 bytes long,
// the last one filled up with 0x00 bytes.
inline constexpr int LinkBlockSize = 256;
// Most data a block read takes when its command gives no range: more than the longest list of
// header changes or faults a fiscal memory can hold.
inline constexpr qint64 DefaultReadLimit = 1 << 20;
// The longest Z record either model sends in a range read (the FP-700's).
inline constexpr qint64 LongestZRecord = 126;
// Most data a read of `count` Z reports takes: room for the longer model's records too, which
// tell a wrong choice of type, and one block more.
qint64 zRangeReadLimit(qint64 count);

// Where the next frame lies in received bytes. Header orders are looked for as `search` says:
// the printer's answer order anywhere before the host's (what the driver receives), or whichever
// comes first (what the printer receives).
enum class FrameSearch { AnswerOrderFirst, Earliest };
struct FrameSpan {
    enum class State { NoHeader, Incomplete, Whole };
    State state = State::NoHeader;
    qsizetype start = 0;  // where the header starts
    qsizetype size = 0;   // the whole frame's size; 0 while the length field has not arrived
};
FrameSpan findFrame(const QByteArray& bytes, FrameSearch search);

}  // namespace korvalen
