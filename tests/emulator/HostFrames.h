#pragma once

#include <QByteArray>
#include <cstdint>

#include "emulator/CasioEmulator.h"

// The host's side of the link, written out plainly for the tests: frames as the driver builds
// them, and small transactions that read the answers the way the driver does.
namespace host {

inline const QByteArray Single("\x00\x01\x00\x01", 4);
inline const QByteArray Command("\x00\x02\x00\x81", 4);
inline const QByteArray FirstBlock("\x04\x01\x03\x00\x01", 5);
inline const QByteArray NextBlock("\x04\x01\x03\x00\x00", 5);
inline const QByteArray EndOfData("\x04\x00\x03\x00\x80", 5);
inline const QByteArray Closing("\x05\x00\x04\x00\x81", 5);
inline const QByteArray Poll("\x03\x00\x03\x00\x81", 5);

inline QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes) out.append(char(b));
    return out;
}

struct Frame {
    QByteArray Bytes;
    int HeadLength = 0;
};

// 04 00 seq [length byte for 4-byte controls] control text data, AA FD 22 in front, XOR behind.
inline Frame Build(const QByteArray& control, const QByteArray& text, const QByteArray& data,
                   int sequence, bool swappedHeader = false) {
    QByteArray s = control + text + data;
    if (control.size() >= 1 && control.size() <= 4) s.prepend(char((s.size() + 1) & 0xFF));
    s.prepend(Bytes({0x04, 0x00, sequence}));
    const int n = int(s.size()) + 1;
    QByteArray f = swappedHeader ? Bytes({0xAA, 0x22, 0xFD}) : Bytes({0xAA, 0xFD, 0x22});
    f += Bytes({n & 0xFF, n >> 8}) + s;
    std::uint8_t x = 0;
    for (char c : f) x ^= std::uint8_t(c);
    f.append(char(x));
    return {f, int(f.size() - data.size() - 1)};
}

inline bool ChecksumRight(const QByteArray& frame) {
    std::uint8_t x = 0;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) x ^= std::uint8_t(frame[i]);
    return !frame.isEmpty() && x == std::uint8_t(frame.back());
}

// Sends one frame and returns what came back (empty when nothing did).
inline QByteArray Exchange(CasioEmulator& engine, const QByteArray& frame) {
    engine.Receive(frame);
    return engine.TakeOutput();
}

// Opening frame, then one command frame; the answer text as the driver cuts it: the answer
// frame less its first HeadLength bytes and less its checksum.
inline QByteArray SingleCommand(CasioEmulator& engine, const QByteArray& command,
                                const QByteArray& data = {}) {
    Exchange(engine, Build({}, {}, {}, 1).Bytes);
    const Frame frame = Build(Single, "w" + command, data, 2);
    const QByteArray answer = Exchange(engine, frame.Bytes);
    if (answer.size() <= frame.HeadLength) return {};
    return answer.mid(frame.HeadLength).chopped(1);
}

struct ReadResult {
    QByteArray Data;
    int Polls = 0;
    QByteArray CommandAnswer;  // answer text to the command frame
};

// A block read: command frame, polls until byte 13 is 0x80, closing frame.
inline ReadResult BlockRead(CasioEmulator& engine, const QByteArray& command,
                            const QByteArray& data = {}) {
    ReadResult result;
    int sequence = 1;
    auto next = [&] {
        const int s = sequence;
        sequence = sequence + 1 > 255 ? 2 : sequence + 1;
        return s;
    };
    Exchange(engine, Build({}, {}, {}, next()).Bytes);
    const Frame frame = Build(Command, "r" + command, data, next());
    const QByteArray answer = Exchange(engine, frame.Bytes);
    result.CommandAnswer = answer.mid(frame.HeadLength).chopped(1);
    for (;;) {
        const QByteArray reply = Exchange(engine, Build(Poll, {}, {}, next()).Bytes);
        ++result.Polls;
        if (reply.size() < 13 || std::uint8_t(reply[12]) == 0x80) break;
        if (reply.size() > 15) result.Data += reply.mid(14, reply.size() - 15);
    }
    Exchange(engine, Build(Closing, QByteArray("r\0", 2), {}, next()).Bytes);
    return result;
}

// A block write of `document` in 256-byte blocks under "H" + slot; the status of its command.
inline QByteArray BlockWrite(CasioEmulator& engine, const QByteArray& command,
                             const QByteArray& document) {
    int sequence = 1;
    Exchange(engine, Build({}, {}, {}, sequence++).Bytes);
    const Frame frame = Build(Command, "w" + command, {}, sequence++);
    const QByteArray status = Exchange(engine, frame.Bytes).mid(frame.HeadLength).chopped(1);
    if (status != "000") return status;
    for (qsizetype at = 0; at < document.size(); at += 256) {
        QByteArray block = document.mid(at, 256);
        block.append(QByteArray(256 - block.size(), '\0'));
        Exchange(engine,
                 Build(at == 0 ? FirstBlock : NextBlock, "w" + block, {}, sequence++).Bytes);
    }
    Exchange(engine, Build(EndOfData, "w", {}, sequence++).Bytes);
    Exchange(engine, Build(Closing, QByteArray("w\0", 2), {}, sequence++).Bytes);
    return status;
}

}  // namespace host
