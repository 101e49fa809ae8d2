// Arbitrary line bytes, in arbitrary bursts, through the frame cutter: it must never read out
// of bounds, must only raise the answer flag for a frame whose checksum holds, and must never
// keep more bytes than it was given.
#include <cstdint>
#include <cstdlib>

#include "casio/CasioFp500Driver.h"
#include "casio/CasioFrames.h"
#include "tests/support/TestSeams.h"

using namespace korvalen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CasioFp500Driver* driver = SignatureDevice::createDevice<CasioFp500Driver>(nullptr);
    FrameReceiver& receiver = CasioDriverTestSeam::receiver(*driver);
    receiver = FrameReceiver();
    std::size_t offset = 0;
    while (offset < size) {
        // The first byte of each burst says how long the burst is.
        const std::size_t burst = std::min<std::size_t>(size - offset, 1 + data[offset] % 64);
        receiver.append(QByteArray(reinterpret_cast<const char*>(data + offset), qsizetype(burst)));
        offset += burst;
        receiver.forgetAnswer();
        receiver.cutFrames();
        if (receiver.answerReceived() && !checkFrameChecksum(receiver.answer())) std::abort();
        if (std::size_t(receiver.pending().size()) > offset) std::abort();
    }
    return 0;
}
