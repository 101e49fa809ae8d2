// Arbitrary line bytes, in arbitrary bursts, through the frame cutter: it must never read out
// of bounds, must only raise the answer flag for a frame whose checksum holds, and must never
// keep more bytes than it was given.
#include <cstdint>
#include <cstdlib>

#include "casio/TCasioFP500DM.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TCasioFP500DM* driver = TDigitalSignDM::CreateDevice<TCasioFP500DM>(nullptr);
    driver->FReceiveBuffer.clear();
    driver->FLastFrame.clear();
    std::size_t offset = 0;
    while (offset < size) {
        // The first byte of each burst says how long the burst is.
        const std::size_t burst = std::min<std::size_t>(size - offset, 1 + data[offset] % 64);
        driver->FReceiveBuffer.append(reinterpret_cast<const char*>(data + offset),
                                      qsizetype(burst));
        offset += burst;
        driver->FFrameReceived = false;
        driver->ProcessReceiveBuffer();
        if (driver->FFrameReceived && !TCasioFP500DM::CheckFrameChecksum(driver->FLastFrame))
            std::abort();
        if (std::size_t(driver->FReceiveBuffer.size()) > offset) std::abort();
    }
    return 0;
}
