// Host bytes into the emulator's engine, the printer end of every emulated read. The input is a
// list of steps: raw line bytes, or a host frame around the step's bytes (with the checksum
// right, so that the engine's command handling is reached), or an RTS change. Whatever comes in,
// the engine must answer only with whole frames whose checksums hold (no noise is switched on)
// and must never count more bytes dropped than it received.
//
// Input: the fixture and read chunk size, then steps of a kind byte and a one-byte-length record.
#include <cstdint>

#include "casio/CasioFrames.h"
#include "casio/FrameReceiver.h"
#include "emulator/CasioEmulator.h"
#include "fuzz/FuzzFrames.h"

using namespace korvalen;
using namespace korvalen::emu;

namespace {

const FiscalMemory& fixture(int which) {
    static const FiscalMemory memories[] = {*FiscalMemory::loadBuiltIn("fp500-small"),
                                            *FiscalMemory::loadBuiltIn("fp700-small"),
                                            *FiscalMemory::loadBuiltIn("fp600-fresh")};
    return memories[which % 3];
}

void checkOutput(CasioEmulator& engine) {
    FrameReceiver receiver;
    receiver.append(engine.takeOutput());
    for (;;) {
        const FrameCut cut = receiver.cutFrame();
        if (cut == FrameCut::NoHeader || cut == FrameCut::Incomplete) break;
        if (cut == FrameCut::BadChecksum) fuzz::fail("the engine sent a frame that does not hold");
    }
    if (!receiver.pending().isEmpty()) fuzz::fail("the engine sent bytes outside a frame");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t setup = input.byte();
    CasioEmulator engine(fixture(setup & 3));
    engine.setReadChunkSize(1 + (setup >> 2) * 8);
    engine.setRts(true);
    qint64 received = 0;
    while (!input.atEnd()) {
        const std::uint8_t kind = input.byte();
        const QByteArray bytes = input.record();
        switch (kind % 4) {
            case 0:
                engine.receive(bytes);
                received += bytes.size();
                break;
            case 1:
            case 2:
                engine.receive(fuzz::hostFrame(bytes));
                received += bytes.size() + 6;
                break;
            case 3:
                engine.setRts(!engine.rts());
                break;
        }
        checkOutput(engine);
        if (engine.droppedBytes() > received) fuzz::fail("more bytes dropped than given");
    }
    return 0;
}
