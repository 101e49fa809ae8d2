#pragma once

#include <QByteArray>
#include <cstdint>

#include "emulator/CasioEmulator.h"
#include "link/CasioLink.h"

using namespace korvalen;
using namespace korvalen::emu;

// The host's side of the link for the tests: frames as the driver builds them, in the shared
// frame format, and small transactions that read the answers the way the driver does.
namespace host {

inline const QByteArray Single = controlField(LinkControl::SingleCommand);
inline const QByteArray Command = controlField(LinkControl::BlockCommand);
inline const QByteArray FirstBlock = controlField(LinkControl::FirstBlock);
inline const QByteArray NextBlock = controlField(LinkControl::NextBlock);
inline const QByteArray EndOfData = controlField(LinkControl::EndOfData);
inline const QByteArray Closing = controlField(LinkControl::Closing);
inline const QByteArray Poll = controlField(LinkControl::Poll);

inline QByteArray bytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes) out.append(char(b));
    return out;
}

struct Frame {
    QByteArray bytes;
    int headLength = 0;
};

// 04 00 seq [length byte for 4-byte controls] control text data, AA FD 22 in front (AA 22 FD
// when swapped), XOR behind.
inline Frame build(const QByteArray& control, const QByteArray& text, const QByteArray& data,
                   int sequence, bool swappedHeader = false) {
    const QByteArray f =
        wrapFrame(swappedHeader ? FrameHeaderOrder::AA22FD : FrameHeaderOrder::AAFD22,
                  frameBody(sequence, framePayload(control, text + data)));
    return {f, int(f.size() - data.size() - 1)};
}

// Sends one frame and returns what came back (empty when nothing did).
inline QByteArray exchange(CasioEmulator& engine, const QByteArray& frame) {
    engine.receive(frame);
    return engine.takeOutput();
}

// Opening frame, then one command frame; the answer text as the driver cuts it: the answer
// frame less its head length (the frame's bytes before its data) and less its checksum.
inline QByteArray singleCommand(CasioEmulator& engine, const QByteArray& command,
                                const QByteArray& data = {}) {
    exchange(engine, build({}, {}, {}, 1).bytes);
    const Frame frame = build(Single, "w" + command, data, 2);
    const QByteArray answer = exchange(engine, frame.bytes);
    if (answer.size() <= frame.headLength) return {};
    return answer.mid(frame.headLength).chopped(1);
}

struct ReadResult {
    QByteArray data;
    int polls = 0;
    QByteArray commandAnswer;  // answer text to the command frame
};

// A block read: command frame, polls until byte 13 is 0x80, closing frame.
inline ReadResult blockRead(CasioEmulator& engine, const QByteArray& command,
                            const QByteArray& data = {}) {
    ReadResult result;
    int sequence = 1;
    auto next = [&] {
        const int s = sequence;
        sequence = nextFrameSequence(sequence);
        return s;
    };
    exchange(engine, build({}, {}, {}, next()).bytes);
    const Frame frame = build(Command, "r" + command, data, next());
    const QByteArray answer = exchange(engine, frame.bytes);
    result.commandAnswer = answer.mid(frame.headLength).chopped(1);
    for (;;) {
        const QByteArray reply = exchange(engine, build(Poll, {}, {}, next()).bytes);
        ++result.polls;
        if (reply.size() <= PollEndMarkIndex || pollAnswerEnds(reply)) break;
        result.data += pollAnswerData(reply);
    }
    exchange(engine, build(Closing, QByteArray("r\0", 2), {}, next()).bytes);
    return result;
}

// A block write of `document` in 256-byte blocks under "H" + slot; the status of its command.
inline QByteArray blockWrite(CasioEmulator& engine, const QByteArray& command,
                             const QByteArray& document) {
    int sequence = 1;
    exchange(engine, build({}, {}, {}, sequence++).bytes);
    const Frame frame = build(Command, "w" + command, {}, sequence++);
    const QByteArray status = exchange(engine, frame.bytes).mid(frame.headLength).chopped(1);
    if (status != "000") return status;
    for (qsizetype at = 0; at < document.size(); at += LinkBlockSize) {
        QByteArray block = document.mid(at, LinkBlockSize);
        block.append(QByteArray(LinkBlockSize - block.size(), '\0'));
        exchange(engine,
                 build(at == 0 ? FirstBlock : NextBlock, "w" + block, {}, sequence++).bytes);
    }
    exchange(engine, build(EndOfData, "w", {}, sequence++).bytes);
    exchange(engine, build(Closing, QByteArray("w\0", 2), {}, sequence++).bytes);
    return status;
}

}  // namespace host

// The status answer of the small FP-500 fixture: no CMOS reset, last Z 7, slots 4 7 2, clock
// 06.03.24 10:15 without the one-hour flag, no signatures today.
inline const QByteArray SmallStatus =
    "0"
    "0007"
    "472"
    "2403061015"
    "0"
    "000000"
    "0000";
