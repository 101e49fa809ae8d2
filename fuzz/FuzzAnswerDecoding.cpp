// Printer answers through every answer decoder, reached by the driver's own operations with a
// scripted printer (as tests/casio_commands does): the status, serial number, Z record, header,
// fault and signature decoders on both printer families, and the status of a whole answer frame.
// Every input starts from the same state, taken from a status answer the harness makes (the last
// Z 3, the header slot 7, so that the header decoder is reached) without a transaction. Short,
// malformed and oversized answers must decode to something without touching memory they don't own.
//
// Input: the operation, the family, two range bytes, then one record per transaction: a flags
// byte (bit 0 unanswered, bits 1-2 the device error) and the answer text with a two-byte length.
// Past the end of the input transactions go unanswered.
#include <cstdint>

#include "casio/AnswerStatus.h"
#include "fuzz/FuzzFrames.h"
#include "tests/casio_commands/ScriptedDriver.h"

using namespace korvalen;

namespace {

// The status every input starts from: the last Z 3 and header slot 7.
const QByteArray& startingStatus() {
    static const QByteArray text = [] {
        StatusFields status;
        status.lastZ = 3;
        status.slotDigits = seedingSlots(1, 1, 7);
        return statusAnswerText(status);
    }();
    return text;
}

template <class Driver>
void run(DriverHarness<Driver>& harness, std::uint8_t operation, fuzz::FuzzInput& input) {
    Driver& driver = *harness.device;
    driver.takeStatus(startingStatus());
    driver.sent.clear();
    driver.expectedSizes.clear();
    driver.responder = [&input](const QByteArray&, const QByteArray&) -> Answer {
        if (input.atEnd()) return NoAnswer;
        const std::uint8_t flags = input.byte();
        const QByteArray text = input.record(true);
        if (flags & 1) return NoAnswer;
        static constexpr std::uint8_t errors[] = {0, 0, 21, 200};
        const std::uint8_t error = errors[(flags >> 1) & 3];
        return {true, text, error};
    };
    const std::int32_t fromZ = input.byte();
    const std::int32_t toZ = fromZ + input.byte() % 8;

    switch (operation % 10) {
        case 0:
            driver.readStatus();
            break;
        case 1:
            driver.readSerialNumber();
            break;
        case 2:
            driver.readZReport(fromZ % 4);
            break;
        case 3:
            driver.readZRange(fromZ, toZ);
            break;
        case 4:
            driver.readHeaderChangeList();
            break;
        case 5:
            driver.readFaultList();
            break;
        case 6:
            driver.readSignature(fromZ);
            break;
        case 7:
            driver.readHeaderLines();
            break;
        case 8:
            driver.refreshStatus();
            break;
        case 9: {
            // The status of a whole answer frame, its text taken from anywhere in it.
            const QByteArray frame = input.record(true);
            StatusBefore before;
            before.lastZ = 3;
            evaluateAnswer("F", frame.mid(fromZ % 32), before);
            break;
        }
    }
    driver.responder = {};
    harness.messages.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* fp500 = new DriverHarness<Fp500>;
    static auto* fp700 = new DriverHarness<Fp700>;
    fuzz::FuzzInput input(data, size);
    const std::uint8_t operation = input.byte();
    if (input.byte() & 1)
        run(*fp700, operation, input);
    else
        run(*fp500, operation, input);
    return 0;
}
