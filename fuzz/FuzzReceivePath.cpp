// Line bytes through the frame receiver, split three ways: as one burst, byte by byte, and in
// bursts whose length the first byte of each burst chooses. After every burst, what the
// transaction would read (answer()) must be a frame whose checksum holds, cut whole out of the
// bytes given so far, and the receiver must never keep more bytes than it was given.
#include <cstdint>

#include "casio/CasioFrames.h"
#include "casio/FrameReceiver.h"
#include "fuzz/FuzzFrames.h"

using namespace korvalen;

namespace {

enum class Split { Whole, Bytes, Chosen };

void receive(const QByteArray& stream, Split split) {
    FrameReceiver receiver;
    qsizetype given = 0;
    while (given < stream.size()) {
        qsizetype burst = stream.size() - given;
        if (split == Split::Bytes) burst = 1;
        if (split == Split::Chosen)
            burst = std::min<qsizetype>(burst, 1 + static_cast<std::uint8_t>(stream[given]) % 64);
        receiver.append(stream.mid(given, burst));
        given += burst;

        // As the transaction does: forget, let the cut run, read the answer if one came.
        receiver.forgetAnswer();
        receiver.cutFrames();
        if (receiver.answerReceived()) {
            const QByteArray& answer = receiver.answer();
            if (!checkFrameChecksum(answer)) fuzz::fail("the answer's checksum does not hold");
            if (answer.size() < 6) fuzz::fail("the answer is shorter than a frame");
            const qsizetype counted = static_cast<std::uint8_t>(answer[3]) +
                                      256 * qsizetype(static_cast<std::uint8_t>(answer[4]));
            if (counted + 5 != answer.size()) fuzz::fail("the answer's length field is wrong");
            if (!stream.left(given).contains(answer)) fuzz::fail("the answer was never received");
        }
        if (receiver.pending().size() > given) fuzz::fail("more bytes pending than given");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    receive(stream, Split::Whole);
    receive(stream, Split::Bytes);
    receive(stream, Split::Chosen);
    return 0;
}
